// The preset bar inside the real window: its place in the editor's life, late answers after the
// window closed, and the real menu and dialogs on a display.

#include "PresetTestSupport.h"

#include "support/XErrorTolerance.h"
#include "support/MessageLoop.h"

using namespace quarmont;
using namespace quarmont::testing;

namespace
{
// Fixture for every preset test: a temporary home, a processor and its editor, with the members
// declared so that the home is made before the processor and the editor is destroyed before
// either. Dialog requests land in the shared requests record, where a test can answer them.
class PresetEditor : public ::testing::Test
{
protected:
    // Each test starts with the editor open and scripted, so menus, file choosers and
    // confirmations are recorded instead of shown.
    void SetUp() override { openEditor(); }
    // TearDown goes through closeEditor so the processor hears of the deletion even when a test
    // left the editor open.
    void TearDown() override { closeEditor(); }

    // When scripted, the bar's dialogs are replaced by ScriptedDialogs sharing the requests
    // record; PresetWindows passes false to keep the framework's real menu and dialogs.
    void openEditor (bool scripted = true)
    {
        editor.reset (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        if (scripted)
            presetBar().setDialogs (std::make_unique<ScriptedDialogs> (requests));
    }

    // As the plug-in wrappers do it.
    void closeEditor()
    {
        // The processor is told before the editor is deleted, so it can drop any pointer to it;
        // with no editor open, as when a test closed it before TearDown, nothing happens.
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    // Needs an open editor; the reference dynamic_cast throws std::bad_cast if the editor is of
    // any other type.
    PresetBar& presetBar() { return dynamic_cast<QuarmontAudioProcessorEditor&> (*editor).getPresetBar(); }

    // Only the editor's direct children are searched; throwing makes a missing list fail the test
    // instead of returning a dangling reference.
    juce::ComboBox& presetBox()
    {
        for (auto* child : editor->getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child); box != nullptr && box->getTitle() == "Preset")
                return *box;

        throw std::runtime_error ("no preset list");
    }

    // Matched by its "..." text among the editor's direct children, the same way presetBox finds
    // the list.
    juce::Button& presetMenuButton()
    {
        for (auto* child : editor->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "...")
                return *button;

        throw std::runtime_error ("no preset menu button");
    }

    // Only builds the path in the preset folder; the file need not exist.
    juce::File presetFile (const juce::String& name) const
    {
        return getPresetFolderLocation().getChildFile (name + presetFileExtension);
    }

    // Picks Save As as the menu would, then answers the chooser it opened, which writes the
    // preset; the last chooser is taken because earlier ones stay in the record.
    void saveAs (const juce::String& name)
    {
        presetBar().handlePresetMenuResult (PresetBar::saveAs);
        ASSERT_FALSE (requests->choosers.empty());
        requests->choosers.back().complete (presetFile (name));
    }

    TemporaryHome home;
    QuarmontAudioProcessor processor;
    // Shared with ScriptedDialogs, so the record outlives a closed editor and tests can still
    // answer its requests afterwards.
    std::shared_ptr<DialogRequests> requests = std::make_shared<DialogRequests>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F (PresetEditor, TheBarIsDressedAndWiredByTheWindow)
{
    auto& box = presetBox();
    auto& button = presetMenuButton();

    EXPECT_EQ (box.getParentComponent(), editor.get());
    EXPECT_EQ (button.getParentComponent(), editor.get());
    EXPECT_EQ (box.getTextWhenNothingSelected(), "Preset");
    EXPECT_EQ (box.getJustificationType().getFlags(), juce::Justification::centredLeft);
    EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff121b2c));
    EXPECT_EQ (box.findColour (juce::ComboBox::outlineColourId), juce::Colours::white.withAlpha (0.16f));
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colours::white.withAlpha (0.92f));
    EXPECT_EQ (box.findColour (juce::ComboBox::arrowColourId), juce::Colours::white.withAlpha (0.75f));
    EXPECT_EQ (button.getName(), "Presets");
    EXPECT_EQ (button.getTooltip(), "Preset menu");
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1d2a43));
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff2d4368));
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colours::white.withAlpha (0.88f));
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), juce::Colours::white);
    EXPECT_EQ (box.getText(), "Factory: Reset");

    // triggerClick is delivered through the message queue, so the menu request exists only after
    // the pending messages run.
    button.triggerClick();
    ASSERT_TRUE (deliverPendingMessages());
    ASSERT_EQ (requests->menus.size(), 1u);
    EXPECT_EQ (requests->menus[0].target, &button);
}

// Deep is saved at -15, reset to factory sets 0, and choosing entry 2 loads -15 again; after
// reopening, the list shows the factory entry with no selected path while the gain stays at -15.
TEST_F (PresetEditor, ReopeningShowsFactoryResetWhileTheLoadedValuesStay)
{
    setRaw (processor, "band4_gain", -15.0f);
    saveAs ("Deep");
    presetBar().resetToFactory();
    ASSERT_EQ (rawValue (processor, "band4_gain"), 0.0f);

    presetBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_FLOAT_EQ (rawValue (processor, "band4_gain"), -15.0f);
    ASSERT_EQ (presetBox().getText(), "Deep");

    closeEditor();
    openEditor();

    EXPECT_EQ (presetBox().getText(), "Factory: Reset");
    EXPECT_EQ (presetBox().getSelectedId(), 1);
    EXPECT_EQ (selectedPresetPath (presetBox()), "");
    EXPECT_EQ (listEntries (presetBox()), (std::vector<ListEntry> { { 1, "Factory: Reset" }, { 2, "Deep" } }));
    EXPECT_FLOAT_EQ (rawValue (processor, "band4_gain"), -15.0f);
}

// Requests made here: chooser 0 from saving Keep, menu 0 from the click, then choosers 1 and 2 and
// confirmation 0 from Save As, rename and delete.
TEST_F (PresetEditor, AnswersArrivingAfterTheWindowClosedDoNothing)
{
    saveAs ("Keep");
    presetBox().setSelectedId (2, juce::sendNotificationSync);

    presetMenuButton().triggerClick();
    ASSERT_TRUE (deliverPendingMessages());
    presetBar().handlePresetMenuResult (PresetBar::saveAs);
    presetBar().handlePresetMenuResult (PresetBar::renamePreset);
    presetBar().handlePresetMenuResult (PresetBar::deletePreset);
    ASSERT_EQ (requests->menus.size(), 1u);
    ASSERT_EQ (requests->choosers.size(), 3u); // the first Save As, then the two above
    ASSERT_EQ (requests->confirmations.size(), 1u);

    closeEditor();

    // Answering the menu with delete after the window closed must not ask for a new confirmation,
    // which the unchanged counts below check.
    requests->menus[0].complete (PresetBar::deletePreset);
    requests->menus[0].complete (PresetBar::refreshList);
    requests->choosers[1].complete (presetFile ("Late"));
    requests->choosers[2].complete (presetFile ("Renamed"));
    requests->confirmations[0].complete (true);

    EXPECT_TRUE (presetFile ("Keep").existsAsFile());
    EXPECT_FALSE (presetFile ("Late").existsAsFile());
    EXPECT_FALSE (presetFile ("Renamed").existsAsFile());
    EXPECT_EQ (requests->menus.size(), 1u);
    EXPECT_EQ (requests->confirmations.size(), 1u);
}

//==============================================================================
/** The real menu and dialogs, in windows on the display (the tests run under Xvfb). */
class PresetWindows : public PresetEditor
{
protected:
    // Real dialogs on the display: the editor is shown, raised and given the input focus before
    // any test runs.
    void SetUp() override
    {
        openEditor (false);
        // Xvfb runs no window manager; the few X errors that follow from it are harmless.
        tolerateXErrors();
        editor->addToDesktop (0);
        editor->setVisible (true);
        // A menu stays open only while its program has the input focus, as on a desktop.
        editor->toFront (true);
        runMessagesUntil ([] { return juce::Process::isForegroundProcess(); });
    }

    // Index 0 is the modal component entered most recently, the dialog a test just opened.
    static juce::Component* topModal()
    {
        return juce::ModalComponentManager::getInstance()->getModalComponent (0);
    }

    // Depth first, the parent itself before its children, returning the first match or nullptr.
    template <typename Type>
    static Type* findInside (juce::Component& parent)
    {
        if (auto* typed = dynamic_cast<Type*> (&parent))
            return typed;

        for (auto* child : parent.getChildren())
            if (auto* found = findInside<Type> (*child))
                return found;

        return nullptr;
    }

    /** The other windows on the display, newest last. */
    std::vector<juce::Component*> otherWindows() const
    {
        std::vector<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != editor.get() && c->isVisible())
                windows.push_back (c);

        return windows;
    }

    static void writeSnapshot (juce::Component& component, const juce::String& name)
    {
        writeImage (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), name);
    }

    // An existing file is deleted first because a JUCE output stream on it would append after the
    // old image; if no stream can be opened, nothing is written.
    static void writeImage (const juce::Image& image, const juce::String& name)
    {
        const juce::File folder (QUARMONT_SNAPSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();

        if (auto out = file.createOutputStream())
            juce::PNGImageFormat().writeImageToStream (image, *out);
    }
};

// The click opens one window besides the editor, the menu, and it stays on the desktop after the
// editor closes; dismissAllActiveMenus returning true shows a menu was still open then.
TEST_F (PresetWindows, TheMenuOpensOnTheDisplayAndMayOutliveTheWindow)
{
    presetMenuButton().triggerClick();
    ASSERT_TRUE (runMessagesUntil ([this] { return ! otherWindows().empty(); }));

    const auto windows = otherWindows();
    ASSERT_EQ (windows.size(), 1u) << "the menu's window";
    auto* menuWindow = windows[0];
    EXPECT_GT (menuWindow->getHeight(), 100) << "ten lines";
    EXPECT_TRUE (menuWindow->isOnDesktop());

    writeSnapshot (*editor, "preset-window");
    writeSnapshot (*menuWindow, "preset-menu");

    // The two together, as the screen shows them.
    auto screen = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (screen);
        // The menu is drawn at its place relative to the editor: an editor at (100, 100) and a
        // menu at (140, 130) give an offset of (40, 30), and anything beyond the editor's bounds
        // is clipped.
        const auto offset = menuWindow->getScreenPosition() - editor->getScreenPosition();
        g.drawImageAt (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds(), true, 1.0f), offset.x, offset.y);
    }
    writeImage (screen, "preset-menu-open");

    closeEditor();

    // The menu may outlive the window; whatever it hands on then must go nowhere.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (runMessagesUntil ([this] { return otherWindows().empty(); }));
}

// Keep is written straight from the processor's state and the list refreshed, so entry 2 exists
// for the delete confirmation later.
TEST_F (PresetWindows, TheNameDialogAndTheConfirmationAnsweredAfterTheWindowClosedDoNothing)
{
    const auto keep = presetFile ("Keep");
    getPresetFolder();
    const auto state = stateOf (processor);
    ASSERT_TRUE (keep.replaceWithData (state.getData(), state.getSize()));
    presetBar().refreshPresetList();

    // The checks look inside the framework's own FileBrowserComponent, which a native dialog would
    // not contain.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native file dialog program is installed; these checks are for the framework's own";

    // The name dialog, as "Save Preset..." opens it on the factory entry.
    presetBar().handlePresetMenuResult (PresetBar::savePreset);
    ASSERT_TRUE (runMessagesUntil ([] { return topModal() != nullptr; }));
    auto* dialog = topModal();
    ASSERT_NE (dialog, nullptr) << "a name dialog";
    EXPECT_EQ (dialog->getName(), "Save Preset");
    auto* browser = findInside<juce::FileBrowserComponent> (*dialog);
    ASSERT_NE (browser, nullptr) << "the framework's own file dialog, as on a desktop without a native one";
    EXPECT_EQ (browser->getRoot(), getPresetFolder());
    EXPECT_EQ (browser->getSelectedFile (0), presetFile ("Factory_ Reset"));
    EXPECT_TRUE (browser->isSaveMode());
    writeSnapshot (*dialog, "preset-name-dialog");

    closeEditor();
    // Typing a name and leaving the dialog with result 1 answers it as Save would, but only after
    // the editor is gone.
    browser->setFileName ("Late");
    dialog->exitModalState (1);
    ASSERT_TRUE (deliverPendingMessages());
    EXPECT_FALSE (presetFile ("Late").existsAsFile());

    // The delete confirmation.
    openEditor (false);
    editor->addToDesktop (0);
    // The reopened editor's list has Keep as entry 2, after the factory entry.
    presetBox().setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (presetBox().getText(), "Keep");
    presetBar().handlePresetMenuResult (PresetBar::deletePreset);
    ASSERT_TRUE (runMessagesUntil ([] { return topModal() != nullptr; }));
    auto* confirmation = topModal();
    ASSERT_NE (confirmation, nullptr) << "a confirmation";
    auto* alertWindow = findInside<juce::AlertWindow> (*confirmation);
    ASSERT_NE (alertWindow, nullptr);
    EXPECT_EQ (alertWindow->getName(), "Delete Preset");
    EXPECT_EQ (alertWindow->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    juce::StringArray buttonTexts;

    for (auto* child : alertWindow->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttonTexts.add (button->getButtonText());

    EXPECT_EQ (buttonTexts, juce::StringArray ({ "OK", "Cancel" }));
    writeSnapshot (*confirmation, "preset-delete-confirmation");

    closeEditor();
    // Result 1 is what OK returns, so this confirms the delete after the window closed; Keep must
    // survive.
    confirmation->exitModalState (1);
    ASSERT_TRUE (deliverPendingMessages());
    EXPECT_TRUE (keep.existsAsFile());
}
} // namespace
