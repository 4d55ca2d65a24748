/*
 * Hosts a built plug-in bundle through JUCE's VST3 or LV2 hosting so that tools can drive it from
 * the message thread. A caller loads and prepares an instance with loadPlugin, may hand it a state
 * block or state file, and then runs audio through it in blocks, usually audio read from and
 * written to files with the helpers at the end. State passes through each format's own wrapper: an
 * XML document for VST3 and lilv's Turtle text for LV2. The plug-in's raw block is unwrapped from
 * these and wrapped into them, so the same preset bytes work with both formats. Two message-loop
 * helpers let posted updates arrive, either by frequent polling or by sleeping until events
 * arrive.
 */
#include "hosting/PluginHost.h"

#include "compat/JuceCompat.h"
#include "presets/PresetFiles.h"

#include <cstring>

namespace quarmont::hosting
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void runMessageLoopOnEvents (int milliseconds)
{
#if JUCE_LINUX || JUCE_BSD
    // Its callback does nothing: the timer firing only wakes the blocking wait below, so the
    // deadline gets checked even when no other event arrives.
    struct WakeUp final : juce::Timer
    {
        void timerCallback() override {}
    } wakeUp;

    // At 10 Hz, a call with 250 ms ends somewhere between 250 and about 350 ms.
    wakeUp.startTimerHz (10);
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    // The deadline is checked only between dispatched messages, which is why the timer above is
    // needed.
    while (juce::Time::getMillisecondCounterHiRes() < end)
        compat::dispatchNextMessageWaiting();
#else
    // Other platforms fall back to the polling loop.
    pumpMessages (milliseconds);
#endif
}

namespace
{
// Turtle property URI under which the plug-in's base64 state block sits; restorePluginState writes
// it and getPluginState searches for it, so both must use this same string.
const juce::String lv2StateProperty = juce::String (QUARMONT_LV2_URI) + ":StateString";

bool isLv2 (const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().pluginFormatName == juce::LV2PluginFormat::getFormatName();
}

// Another bundle of the same name where LV2 hosts look first: lilv would take the plug-in from it.
juce::File findShadowingLv2Bundle (juce::LV2PluginFormat& format, const juce::File& bundle)
{
    // Walks the default LV2 folders in search-path order and returns the first directory with the
    // bundle's file name; returns an empty File when there is none.
    for (int i = 0; i < format.getDefaultLocationsToSearch().getNumPaths(); ++i)
    {
        const auto candidate = format.getDefaultLocationsToSearch()[i].getChildFile (bundle.getFileName());

        // Skipping the bundle itself lets a bundle that already sits in a default folder load.
        if (candidate.isDirectory() && candidate != bundle)
            return candidate;
    }

    return {};
}

std::unique_ptr<juce::AudioPluginInstance> prepareInstance (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                            double sampleRate, int blockSize, int numChannels,
                                                            juce::String& error)
{
    // canonicalChannelSet gives mono for 1 and stereo for 2; the same set is asked for on the
    // input and the output.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    // On refusal the instance is destroyed here, as its unique_ptr goes out of scope.
    if (! instance->setBusesLayout (layout))
    {
        error = "The plug-in refused " + juce::String (numChannels) + " channel(s) in and out";
        return {};
    }

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    // Lets the instance deliver what it posted while preparing, such as its latency, before the
    // caller reads it.
    pumpMessages (50);
    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> createFirstInstance (juce::AudioPluginFormat& format,
                                                                const juce::String& fileOrIdentifier,
                                                                const juce::File& bundle, double sampleRate,
                                                                int blockSize, int numChannels, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> descriptions;
    // Only the first description is used, so a bundle holding several classes loads its first one.
    format.findAllTypesForFile (descriptions, fileOrIdentifier);

    if (descriptions.isEmpty())
    {
        error = "No " + format.getName() + " plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // On failure JUCE fills error itself, so it is passed back unchanged.
    auto instance = format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

    if (instance == nullptr)
        return {};

    return prepareInstance (std::move (instance), sampleRate, blockSize, numChannels, error);
}

// A string literal of Turtle starting at the given index, short ("...") or long ("""...""");
// the base64 text of a state needs no escapes.
juce::String readTurtleString (const juce::String& text, int index)
{
    while (index < text.length() && juce::CharacterFunctions::isWhitespace (text[index]))
        ++index;

    // The long quote is tried first: a """ opening would also match the short quote, and the short
    // match would return an empty string.
    for (const auto* quote : { "\"\"\"", "\"" })
        if (text.substring (index).startsWith (quote))
        {
            const auto start = index + (int) std::strlen (quote);
            // The first closing quote ends the literal, since no escapes are expected; an unclosed
            // literal gives an empty string.
            const auto end = text.indexOf (start, quote);
            return end < 0 ? juce::String() : text.substring (start, end);
        }

    return {};
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                     int numChannels, juce::String& error)
{
    // Existence is enough here, because a VST3 bundle may be a directory or a single file; LV2
    // needs a directory.
    if (! bundle.exists())
    {
        error = "No plug-in at " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    return createFirstInstance (format, bundle.getFullPathName(), bundle, sampleRate, blockSize, numChannels, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (const juce::File& bundle, double sampleRate, int blockSize,
                                                    int numChannels, juce::String& error)
{
    if (! bundle.isDirectory())
    {
        error = "No plug-in at " + bundle.getFullPathName();
        return {};
    }

    juce::LV2PluginFormat format;

    // Refused, because the instance is created by URI and lilv would silently take the other copy.
    if (const auto shadow = findShadowingLv2Bundle (format, bundle); shadow != juce::File())
    {
        error = shadow.getFullPathName() + " holds the same plug-in and would be loaded instead of "
              + bundle.getFullPathName();
        return {};
    }

    // lilv has read the default folders already; any other is read now.
    if (! format.getDefaultLocationsToSearch().isFileInPath (bundle, false))
        format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    // The LV2 plug-in is looked up by URI, not by path, which is why the shadow check above is
    // needed.
    auto instance = createFirstInstance (format, QUARMONT_LV2_URI, bundle, sampleRate, blockSize, numChannels, error);

    // An LV2 plug-in reports its latency through an output port, which holds a value only once
    // the plug-in has run; hosts run it for no samples to read it, as this does.
    if (instance != nullptr)
    {
        // A buffer with zero samples runs the plug-in once without touching any audio.
        juce::AudioBuffer<float> none (instance->getTotalNumOutputChannels(), 0);
        juce::MidiBuffer midi;
        instance->processBlock (none, midi);
    }

    return instance;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                       int numChannels, juce::String& error)
{
    // Anything not named .lv2, including a missing path, goes to loadVst3, which reports the
    // error.
    if (bundle.hasFileExtension ("lv2"))
        return loadLv2 (bundle, sampleRate, blockSize, numChannels, error);

    return loadVst3 (bundle, sampleRate, blockSize, numChannels, error);
}

// JUCE's VST3 hosting saves and restores an XML document that carries the component and
// controller states in base64; the plug-in's own state block is the component state.
// JUCE's LV2 hosting saves and restores the state as lilv's Turtle; the plug-in's block is its
// state-extension property, in base64.
void restorePluginState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& pluginState)
{
    if (isLv2 (instance))
    {
        // A minimal lilv preset whose state carries only the plug-in's property; base64 text fits
        // inside a short quoted literal unescaped.
        const auto turtle = "<urn:quarmont:host-state>\n"
                            "\ta <http://lv2plug.in/ns/ext/presets#Preset> ;\n"
                            "\t<http://lv2plug.in/ns/lv2core#appliesTo> <" QUARMONT_LV2_URI "> ;\n"
                            "\t<http://lv2plug.in/ns/ext/state#state> [\n"
                            "\t\t<" + lv2StateProperty + "> \"" + pluginState.toBase64Encoding() + "\"\n"
                            "\t] .\n";
        instance.setStateInformation (turtle.toRawUTF8(), (int) turtle.getNumBytesAsUTF8());
        return;
    }

    // Only the IComponent element is built, so no controller state is handed over.
    juce::XmlElement document ("VST3PluginState");
    document.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());

    juce::MemoryBlock wrapped;
    // Adds JUCE's binary header, which the hosted instance's setStateInformation expects around
    // the XML.
    juce::AudioProcessor::copyXmlToBinary (document, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

juce::MemoryBlock getPluginState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock wrapped, pluginState;
    instance.getStateInformation (wrapped);

    if (isLv2 (instance))
    {
        const auto turtle = wrapped.toString();
        const auto property = turtle.indexOf ("<" + lv2StateProperty + ">");

        if (property >= 0)
            pluginState.fromBase64Encoding (readTurtleString (turtle, property + lv2StateProperty.length() + 2));

        return pluginState;
    }

    // A blob that is not JUCE XML, or that has no IComponent element, yields an empty block.
    if (const auto document = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (auto* component = document->getChildByName ("IComponent"))
            pluginState.fromBase64Encoding (component->getAllSubText());

    return pluginState;
}

bool restoreStateFromFile (juce::AudioPluginInstance& instance, const juce::File& file, juce::String& error)
{
    juce::MemoryBlock block;

    // Bounded, and never a pipe that would wait for a writer: the same reading the window does.
    if (! quarmont::readPresetData (file, block))
    {
        error = "Cannot read state file " + file.getFullPathName();
        return false;
    }

    restorePluginState (instance, block);
    return true;
}

void renderInPlace (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    const auto numChannels = audio.getNumChannels();

    // blockSize must be above zero, or start never advances; 1000 samples with blockSize 256 run
    // as 256, 256, 256 and 232.
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        // The block points into audio's own channel memory at start, so the plug-in writes its
        // output in place without a copy.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), numChannels, start, length);
        instance.processBlock (block, midi);
        // Cleared so that MIDI the plug-in wrote in one block is not fed back to it as input in
        // the next.
        midi.clear();
    }
}

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "Cannot read audio file " + file.getFullPathName();
        return false;
    }

    // The buffer takes the file's whole length and channel count; the two true flags ask for both
    // the left and the right channel of a stereo reader.
    audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    sampleRate = reader->sampleRate;
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // Deleted first because JUCE's file output stream appends to an existing file, which would
    // leave stale bytes after a shorter new one.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();

    if (stream == nullptr)
    {
        error = "Cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // 24 is the bit depth of the written samples.
    const auto writer = compat::createWriterFor (wav, stream, sampleRate, audio.getNumChannels(), 24);

    if (writer == nullptr)
    {
        error = "Cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }

    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace quarmont::hosting
