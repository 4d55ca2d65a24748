#include "compat/juce_patches/Vst3StateTrailer.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quarmont::jucepatches
{
namespace
{
constexpr std::size_t sizeFieldBytes = 8;
constexpr std::size_t zeroFieldBytes = 8;

std::uint64_t readLittleEndian64 (const unsigned char* bytes) noexcept
{
    std::uint64_t value = 0;

    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];

    return value;
}

/** The bytes ValueTree::writeToStream gives for a "JUCEPrivateData" tree whose only property is
    the boolean "Bypass": the type (NUL-ended), one property (a compressed int: its byte count,
    then its bytes), the property's name, the var (its size 1, then the boolean's marker), no
    children. */
constexpr std::array<unsigned char, 29> privateDataWithBypass (bool bypassed)
{
    constexpr unsigned char boolTrueMarker = 2;
    constexpr unsigned char boolFalseMarker = 3;

    return { 'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0,
             1, 1,
             'B', 'y', 'p', 'a', 's', 's', 0,
             1, 1, bypassed ? boolTrueMarker : boolFalseMarker,
             0 };
}
} // namespace

SplitState splitState (const void* state, std::size_t size) noexcept
{
    SplitState split;
    split.pluginStateSize = size;

    const auto identifierSize = std::strlen (stateTrailerIdentifier);
    const auto frameSize = zeroFieldBytes + sizeFieldBytes + identifierSize;
    const auto* bytes = static_cast<const unsigned char*> (state);

    if (bytes == nullptr || size < frameSize
        || std::memcmp (bytes + size - identifierSize, stateTrailerIdentifier, identifierSize) != 0)
        return split;

    const auto privateDataSize = readLittleEndian64 (bytes + size - identifierSize - sizeFieldBytes);

    if (privateDataSize > size - frameSize)
        return split;

    split.pluginStateSize = size - frameSize - (std::size_t) privateDataSize;
    split.privateDataSize = (std::size_t) privateDataSize;
    split.privateData = bytes + split.pluginStateSize + zeroFieldBytes;
    return split;
}

std::optional<bool> bypassInPrivateData (const void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return std::nullopt;

    for (const auto bypassed : { false, true })
    {
        const auto written = privateDataWithBypass (bypassed);

        if (size == written.size() && std::memcmp (data, written.data(), written.size()) == 0)
            return bypassed;
    }

    return std::nullopt;
}
} // namespace quarmont::jucepatches
