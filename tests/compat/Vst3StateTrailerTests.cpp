// The wrapper's trailer at the end of a restored VST3 state, as the patched wrapper reads it.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>

#include "compat/juce_patches/Vst3StateTrailer.h"

namespace
{
using quarmont::jucepatches::bypassInPrivateData;
using quarmont::jucepatches::splitState;
using Bytes = std::vector<unsigned char>;

/** What the wrapper appends: a 64-bit zero, the private data, its size (64-bit little-endian,
    given or the private data's), the identifier. */
Bytes withTrailer (const std::string& plugin, const Bytes& privateData, std::optional<std::uint64_t> claimedSize = std::nullopt)
{
    // The layout is plug-in bytes, an 8-byte zero, the private data, the 8-byte size, then the
    // identifier.
    Bytes state (plugin.begin(), plugin.end());
    state.insert (state.end(), 8, 0);
    state.insert (state.end(), privateData.begin(), privateData.end());
    auto size = claimedSize.value_or (privateData.size());

    // Writes the size least significant byte first, so a size of 29 becomes 29 followed by seven
    // zeros.
    for (int i = 0; i < 8; ++i, size >>= 8)
        state.push_back ((unsigned char) (size & 0xff));

    const std::string identifier = quarmont::jucepatches::stateTrailerIdentifier;
    state.insert (state.end(), identifier.begin(), identifier.end());
    return state;
}

// Serialises a tree with ValueTree::writeToStream, the same bytes the wrapper stores as its
// private data.
Bytes written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto* data = static_cast<const unsigned char*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

juce::ValueTree bypassTree (const juce::var& bypass)
{
    juce::ValueTree tree ("JUCEPrivateData");
    tree.setProperty ("Bypass", bypass, nullptr);
    return tree;
}

/** A state, and where it splits; no trailer means the whole state is the plug-in's. */
struct SplitCase
{
    const char* what;
    Bytes state;
    bool hasTrailer;
    std::size_t pluginStateSize = 0;
    std::size_t privateDataSize = 0;
};

TEST (Vst3StateTrailer, SplitsOnlyATrailerWhoseSizeFits)
{
    const Bytes privateData (29, 0x5a);
    const std::string plugin = "<Parameters/>";
    // Three bytes and the identifier are fewer than the zero, the size and the identifier need, so
    // the split must not reach before the state's start.
    const auto identifierOnly = [] { const std::string s = std::string ("abc") + quarmont::jucepatches::stateTrailerIdentifier; return Bytes (s.begin(), s.end()); }();

    // With a 13-byte plug-in block and 29 bytes of private data, 50 bytes lie before the size
    // field. A size of 42 leaves a plug-in block of 0 bytes, while 43 would need one of -1 and so
    // means no trailer. The sizes 2^63 and 2^64 - 1 test sizes near the top of the 64-bit range.
    const SplitCase cases[] {
        { "a trailer as the wrapper writes it", withTrailer (plugin, privateData), true, plugin.size(), privateData.size() },
        { "an empty private data", withTrailer (plugin, {}), true, plugin.size(), 0 },
        { "a trailer and nothing of the plug-in", withTrailer ("", privateData), true, 0, privateData.size() },
        // Still inside the state: the plug-in's block becomes part of the private data.
        { "a size that takes the plug-in's block too", withTrailer (plugin, privateData, privateData.size() + plugin.size()), true, 0, privateData.size() + plugin.size() },
        { "a size one past the state", withTrailer (plugin, privateData, privateData.size() + plugin.size() + 1), false },
        { "a size of 2^63", withTrailer (plugin, privateData, std::uint64_t (1) << 63), false },
        { "a size of 2^64 - 1", withTrailer (plugin, privateData, ~std::uint64_t (0)), false },
        { "no identifier at the end", Bytes (plugin.begin(), plugin.end()), false },
        { "the identifier in fewer bytes than a trailer", identifierOnly, false },
        { "nothing", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto split = splitState (c.state.data(), c.state.size());
        // Without a trailer, the whole state goes to the plug-in and there is no private data.
        if (! c.hasTrailer)
        {
            EXPECT_EQ (split.pluginStateSize, c.state.size());
            EXPECT_EQ (split.privateDataSize, 0u);
            continue;
        }

        EXPECT_EQ (split.pluginStateSize, c.pluginStateSize);
        ASSERT_EQ (split.privateDataSize, c.privateDataSize);
        // The private data lies after the plug-in's block and the zero, inside the state.
        EXPECT_EQ (split.privateData, c.state.data() + c.pluginStateSize + 8);
        EXPECT_LE (split.privateData + split.privateDataSize, c.state.data() + c.state.size());
    }

    // A null state with a nonzero size is treated as having no trailer.
    EXPECT_EQ (splitState (nullptr, 100).pluginStateSize, 100u);
    EXPECT_EQ (splitState (nullptr, 100).privateDataSize, 0u);
}

TEST (Vst3StateTrailer, TakesTheBypassExactlyAsTheWrapperWritesIt)
{
    for (const auto bypassed : { false, true })
    {
        // A bool juce::var is stored as the wrapper stores the bypass, and it must come back as
        // exactly that value.
        const auto bytes = written (bypassTree (bypassed));
        EXPECT_EQ (bypassInPrivateData (bytes.data(), bytes.size()), std::optional<bool> (bypassed)) << bypassed;
    }

    auto withChild = bypassTree (true);
    withChild.appendChild (juce::ValueTree ("a"), nullptr);
    auto withExtraByte = written (bypassTree (true));
    withExtraByte.push_back (0);
    auto cutShort = written (bypassTree (false));
    cutShort.pop_back();

    // Only a JUCEPrivateData tree with no children and one Bypass property holding a bool, filling
    // the bytes exactly, gives a value. Any other type, property, child or length gives none.
    const std::pair<const char*, Bytes> foreign[] {
        { "a child", written (withChild) },
        { "Bypass as a number", written (bypassTree (1)) },
        { "Bypass as a string", written (bypassTree ("true")) },
        { "another property", written (juce::ValueTree ("JUCEPrivateData").setProperty ("Other", true, nullptr)) },
        { "two properties", written (bypassTree (true).setProperty ("Other", true, nullptr)) },
        { "another type", written (juce::ValueTree ("Other").setProperty ("Bypass", true, nullptr)) },
        { "a byte more", withExtraByte },
        { "a byte less", cutShort },
        { "nothing", {} },
    };

    for (const auto& [what, bytes] : foreign)
        EXPECT_EQ (bypassInPrivateData (bytes.data(), bytes.size()), std::nullopt) << what;

    // A null pointer gives no value, whatever size comes with it.
    EXPECT_EQ (bypassInPrivateData (nullptr, 29), std::nullopt);
}
} // namespace
