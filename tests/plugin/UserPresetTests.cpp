/*
 * Tests how the preset manager stores, lists, loads and deletes user presets as XML files, and how
 * it refuses bad names, bad files and failed writes, all inside a scratch home folder that the
 * fixture's base provides together with manager(), state(), snapshot(), scramble() and value().
 * Every fresh list holds 46 factory entries at indices 0 to 45, so each user preset the tests make
 * lands at index 46 or later. Files placed by hand reach the list only through rescan(). On
 * Windows a save is interrupted by holding the target file open with no sharing, and elsewhere by
 * lowering the process's file-size limit.
 */
#include "tests/plugin/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <thread>

#if JUCE_WINDOWS
#ifndef NOMINMAX // the framework's headers may have defined it
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using vorn::PresetManager;
using vorn::test::ChangeCounter;

namespace
{

class UserPresetTest : public vorn::test::ScratchHome
{
protected:
    /** Puts a file into the preset folder by hand, as a user or a download would, and rescans. */
    juce::File placeFile(const juce::String& fileName, const juce::String& content)
    {
        // replaceWithText with both flags false and "\n" writes 8-bit text with no byte-order
        // header and unchanged line feeds, so the file holds exactly the given characters.
        const auto file = presetFolder().getChildFile(fileName);
        EXPECT_TRUE(file.replaceWithText(content, false, false, "\n"));
        // Rescans after writing so that entries already lists the new file when the caller looks
        // up its index.
        manager().rescan();
        return file;
    }

    // Linear search that returns the lowest index whose name matches, or -1. Names can repeat (a
    // user "Kit Room" beside the factory one), and in that case the earlier entry wins.
    int indexOf(const juce::String& name)
    {
        for (size_t i = 0; i < manager().entries.size(); ++i)
            if (manager().entries[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    /** The files directly in the preset folder, by name. */
    juce::StringArray folderListing()
    {
        juce::StringArray names;
        // Not recursive, and it includes directories, so a stray scratch file or a folder left
        // beside the presets both show up in the listing.
        for (const auto& f : PresetManager::userDir().findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(f.getFileName());
        // A case-sensitive sort gives a fixed order, so the result can be compared with a
        // StringArray literal.
        names.sort(false);
        return names;
    }

    /** Every file anywhere in the folder the test owns. */
    juce::Array<juce::File> everythingUnderHome()
    {
        // Recursive, files only, and symlinks are not followed, so nothing outside the scratch
        // home is walked.
        return home.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    }
};

// XmlDocument::parse returns nullptr when the text is not well-formed XML, which is why callers
// check the result against nullptr.
std::unique_ptr<juce::XmlElement> parse(const juce::File& file)
{
    return juce::XmlDocument::parse(file.loadFileAsString());
}

// For example, presetWith("<P id=\"decay\" v=\"33\"/>") gives an XML declaration, a VornPreset
// root with category "Test", that element, and the closing tag, each on its own line.
std::string presetWith(const std::string& elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VornPreset category=\"Test\">\n" + elements +
           "\n</VornPreset>\n";
}

TEST_F(UserPresetTest, TheFolderLiesInTheUsersConfigurationFolder)
{
#if JUCE_WINDOWS
    const juce::File appData(std::getenv("APPDATA"));
    EXPECT_EQ(PresetManager::userDir(), appData.getChildFile("OSKVAR").getChildFile("Vorn77").getChildFile("Presets"));
#else
    EXPECT_EQ(PresetManager::userDir(), home.getChildFile(".config/OSKVAR/Vorn77/Presets"));
#endif
    // Building the manager or rescanning must not create the folder; only a save may.
    EXPECT_FALSE(PresetManager::userDir().exists()); // not made until the first save
    // A fresh home holds no user presets, so the list holds only the factory entries.
    EXPECT_EQ(manager().entries.size(), 46u);
}

TEST_F(UserPresetTest, SavingWritesTheCurrentValuesAndSelectsThePreset)
{
    vorn::test::setParameter(state(), "decay", 13.0f);
    vorn::test::setParameter(state(), "predelay", 26.0f);
    vorn::test::setParameter(state(), "k1", 0.55f);
    vorn::test::setParameter(state(), "effectMode", 2.0f);
    vorn::test::setParameter(state(), "pingPong", 1.0f);
    // Counts the manager's change notifications from here on; take() is expected to report exactly
    // one for the save.
    ChangeCounter changes(manager());

    // An empty category is stored as "User", as the check on the root attribute below shows.
    const auto result = manager().saveUser("Dark Hall", "");

    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ(changes.take(), 1);

    const auto file = PresetManager::userDir().getChildFile("Dark Hall.vornpreset");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml"));

    const auto xml = parse(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "VornPreset");
    EXPECT_EQ(xml->getStringAttribute("category"), "User");

    // one "P" per parameter, in the processor's order, with the value in real units
    const auto& parameters = processor->getParameters();
    // One child per parameter and no more. Each value is compared with exact float equality, so it
    // must survive the round trip through the double attribute without loss.
    ASSERT_EQ(xml->getNumChildElements(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* p = xml->getChildElement(i);
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(parameters[i])->getParameterID();
        EXPECT_EQ(p->getTagName(), "P");
        EXPECT_EQ(p->getStringAttribute("id"), id);
        EXPECT_EQ(static_cast<float>(p->getDoubleAttribute("v")), value(id)) << id;
    }
    EXPECT_EQ(xml->getChildByAttribute("id", "decay")->getDoubleAttribute("v"), 13.0);
    EXPECT_EQ(xml->getChildByAttribute("id", "effectMode")->getDoubleAttribute("v"), 2.0);
    EXPECT_EQ(xml->getChildByAttribute("id", "pingPong")->getDoubleAttribute("v"), 1.0);

    // 46 factory entries plus the new file give 47. The new entry sits at index 46 and becomes
    // current.
    ASSERT_EQ(manager().entries.size(), 47u);
    const auto& entry = manager().entries[46];
    EXPECT_EQ(entry.name, "Dark Hall");
    EXPECT_EQ(entry.category, "User");
    EXPECT_EQ(entry.file, file);
    EXPECT_EQ(entry.factoryIndex, -1);
    EXPECT_EQ(manager().current, 46);
}

TEST_F(UserPresetTest, ASavedPresetLoadsBackEveryParameter)
{
    ASSERT_TRUE(manager().load(42)); // "Ambient Wash", far from the defaults
    // These values are moved off the loaded program, so the check covers values that no factory
    // preset holds.
    vorn::test::setParameter(state(), "reverbTail", 0.37f);
    vorn::test::setParameter(state(), "detune", -1.3f);
    const auto saved = snapshot();
    ASSERT_TRUE(manager().saveUser("Wash", "Pads").wasOk());
    EXPECT_EQ(manager().entries[46].category, "Pads");

    // Scrambling must change the snapshot, otherwise a load that did nothing would still pass.
    scramble();
    ASSERT_NE(snapshot(), saved);
    ASSERT_TRUE(manager().load(46));

    const auto loaded = snapshot();
    for (const auto& [id, v] : saved)
        EXPECT_EQ(loaded.at(id), v) << id;
}

// A category of spaces would list the preset under a blank heading the browser cannot offer.
TEST_F(UserPresetTest, ABlankCategoryFilesThePresetUnderUser)
{
    // Each pass saves under the same name, so the single user entry stays at index 46 and its
    // category is rewritten each time.
    for (const juce::String category : {"", " ", "\t \n"})
    {
        ASSERT_TRUE(manager().saveUser("Blank", category).wasOk());
        EXPECT_EQ(parse(PresetManager::userDir().getChildFile("Blank.vornpreset"))->getStringAttribute("category"),
                  "User");
        EXPECT_EQ(manager().entries[46].category, "User");
    }
}

TEST_F(UserPresetTest, SavingTwiceUnderOneNameKeepsOneFileWithTheSecondValues)
{
    vorn::test::setParameter(state(), "decay", 20.0f);
    ASSERT_TRUE(manager().saveUser("Twice", "A").wasOk());
    vorn::test::setParameter(state(), "decay", 70.0f);
    ASSERT_TRUE(manager().saveUser("Twice", "B").wasOk());

    // The second save replaces the file in place. The folder holds one file, and the entry takes
    // the second category, "B".
    EXPECT_EQ(folderListing(), juce::StringArray("Twice.vornpreset"));
    ASSERT_EQ(manager().entries.size(), 47u);
    EXPECT_EQ(manager().entries[46].category, "B");
    EXPECT_EQ(manager().current, 46);

    vorn::test::setParameter(state(), "decay", 1.0f);
    ASSERT_TRUE(manager().load(46));
    // Loading gives 70, the second save's value, not the 20 from the first save and not the 1 set
    // just before.
    EXPECT_EQ(value("decay"), 70.0f);
}

TEST_F(UserPresetTest, TwoInstancesSavingAtOnceEachKeepTheirOwnValues)
{
    // Two instances of the plug-in share the user folder; each saves its own presets over and over, at the same
    // time as the other. Every save must succeed, and every file hold the values of the instance that saved it.
    VornReverbAudioProcessor other;
    vorn::test::setParameter(state(), "decay", 20.0f);
    vorn::test::setParameter(other.parameters(), "decay", 70.0f);

    // With i % 3, each thread cycles through three names, so each name is saved 20 times by each
    // instance.
    constexpr int kSaves = 60;
    std::atomic<int> failures{0};
    const auto saveRepeatedly = [&failures](PresetManager& presets, const juce::String& prefix)
    {
        for (int i = 0; i < kSaves; ++i)
            if (const auto result = presets.saveUser(prefix + juce::String(i % 3), "Race"); result.failed())
            {
                ADD_FAILURE() << result.getErrorMessage();
                ++failures;
            }
    };
    // Both managers write into the one static user folder, so the two threads compete for the same
    // directory.
    std::thread first([&] { saveRepeatedly(manager(), "First "); });
    std::thread second([&] { saveRepeatedly(other.presetManager, "Second "); });
    first.join();
    second.join();

    EXPECT_EQ(failures.load(), 0);
    for (int i = 0; i < 3; ++i)
        for (const auto& [prefix, decay] : {std::pair{"First ", 20.0}, std::pair{"Second ", 70.0}})
        {
            const auto xml = parse(presetFolder().getChildFile(prefix + juce::String(i) + ".vornpreset"));
            ASSERT_NE(xml, nullptr) << prefix << i;
            const auto* element = xml->getChildByAttribute("id", "decay");
            ASSERT_NE(element, nullptr) << prefix << i;
            EXPECT_EQ(element->getDoubleAttribute("v"), decay) << prefix << i;
        }
    // Three names times two prefixes make 6 files; any temporary file left by an interrupted write
    // would raise the count.
    EXPECT_EQ(folderListing().size(), 6) << "no scratch file is left behind";
}

TEST_F(UserPresetTest, NamesAreCheckedAndMadeLegal)
{
    const struct
    {
        const char* name;
        const char* fileName; // nullptr: refused
    } cases[] = {
        {"   ", nullptr},                    // blanks only
        {"", nullptr},                       //
        {"///", nullptr},                    // nothing left for a file name
        {"? : *", nullptr},                  // only blanks left
        {"AC/DC", "ACDC.vornpreset"},        // listed under the shortened name
        {"Kit Room", "Kit Room.vornpreset"}, // a factory program has the same name
        {"Vocal Air", "Vocal Air.vornpreset"},
    };

    for (const auto& c : cases)
    {
        // Loading factory entry 0 first sets current to 0, which lets the refused cases check that
        // current did not move.
        ASSERT_TRUE(manager().load(0));
        const auto before = manager().entries.size();
        const auto result = manager().saveUser(c.name, "");

        if (c.fileName == nullptr)
        {
            EXPECT_TRUE(result.failed()) << c.name;
            EXPECT_EQ(result.getErrorMessage(), "A preset needs a name.") << c.name;
            EXPECT_EQ(manager().entries.size(), before) << c.name;
            EXPECT_EQ(manager().current, 0) << c.name;
        }
        else
        {
            ASSERT_TRUE(result.wasOk()) << c.name << ": " << result.getErrorMessage();
            EXPECT_TRUE(PresetManager::userDir().getChildFile(c.fileName).existsAsFile()) << c.name;
            EXPECT_EQ(manager().entries.size(), before + 1) << c.name;
            // The entry selected after a save is the file just written, whatever else shares its name.
            ASSERT_GE(manager().current, 46) << c.name;
            EXPECT_EQ(manager().entries[size_t(manager().current)].file.getFileName(), c.fileName) << c.name;
        }
    }

    // Only the three accepted names left files. "AC/DC" lost its slash and became "ACDC".
    EXPECT_EQ(folderListing(), juce::StringArray({"ACDC.vornpreset", "Kit Room.vornpreset", "Vocal Air.vornpreset"}));
    // The user "Kit Room" did not displace the factory program, which stays at index 0 with
    // factory index 0.
    EXPECT_EQ(manager().entries[0].factoryIndex, 0);
    EXPECT_GE(indexOf("ACDC"), 46);
}

TEST_F(UserPresetTest, ABlankNameWritesNothing)
{
    // The blank check runs before the folder is created, so a refused name leaves the scratch home
    // completely empty.
    EXPECT_EQ(manager().saveUser("  \t ", "Vocals").getErrorMessage(), "A preset needs a name.");
    EXPECT_FALSE(PresetManager::userDir().exists());
    EXPECT_TRUE(everythingUnderHome().isEmpty());
}

TEST_F(UserPresetTest, NamesNeverReachOutsideTheFolder)
{
    const char* names[] = {"../x",        "/etc/passwd", "..", ".", "../../escape", "a/../../b",  "~/tilde",
                           "..\\..\\win", "./here",      "\\", "-", "Presets/..",   ".vornpreset"};

    for (const auto* name : names)
    {
        // Some of these names may be refused for having nothing usable left; any other failure
        // message fails the test.
        const auto result = manager().saveUser(name, "");
        if (result.failed())
            EXPECT_EQ(result.getErrorMessage(), "A preset needs a name.") << name;
    }

    const auto dir = PresetManager::userDir();
    const auto files = everythingUnderHome();
    // At least one name has to survive cleaning, so the checks below are not run on an empty set.
    EXPECT_FALSE(files.isEmpty());
    for (const auto& f : files)
        EXPECT_EQ(f.getParentDirectory(), dir) << f.getFullPathName();

    EXPECT_FALSE(juce::File("/etc/passwd.vornpreset").exists());
    // The folder above the user folder must hold only the preset folder, so no name wrote a file
    // beside it.
    EXPECT_EQ(dir.getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1);

    // every one is listed and loads
    EXPECT_EQ(manager().entries.size(), 46u + static_cast<size_t>(files.size()));
    // Every written file has an entry, and each one must load.
    for (size_t i = 46; i < manager().entries.size(); ++i)
        EXPECT_TRUE(manager().load(static_cast<int>(i))) << manager().entries[i].name;
}

TEST_F(UserPresetTest, DeletingRefusesFactoryProgramsAndIndicesOutsideTheList)
{
    ASSERT_TRUE(manager().saveUser("Mine", "").wasOk());
    ASSERT_TRUE(manager().load(5));

    // With 47 entries the valid indices run from 0 to 46. Here 0 and 45 are the first and last
    // factory entries, while -1, 47 and 1000 fall outside the list, and all five get the same
    // message.
    for (const int index : {0, 45, -1, 47, 1000})
    {
        const auto result = manager().deleteUser(index);
        EXPECT_TRUE(result.failed()) << index;
        EXPECT_EQ(result.getErrorMessage(), "Factory presets cannot be deleted.") << index;
    }

    // The refused deletes changed nothing: the list, the current index 5 and the user file are all
    // unchanged.
    EXPECT_EQ(manager().entries.size(), 47u);
    EXPECT_EQ(manager().current, 5);
    EXPECT_TRUE(PresetManager::userDir().getChildFile("Mine.vornpreset").existsAsFile());
}

TEST_F(UserPresetTest, DeletingAUserPresetRemovesItsFile)
{
    ASSERT_TRUE(manager().saveUser("First", "").wasOk());
    ASSERT_TRUE(manager().saveUser("Second", "").wasOk());
    const auto index = indexOf("First");
    ASSERT_GE(index, 46);
    ChangeCounter changes(manager());

    const auto result = manager().deleteUser(index);

    ASSERT_TRUE(result.wasOk()) << result.getErrorMessage();
    // Deleting any entry clears the selection, even though "Second", not "First", was the current
    // preset after the saves.
    EXPECT_EQ(manager().current, -1);
    EXPECT_EQ(changes.take(), 1);
    EXPECT_EQ(folderListing(), juce::StringArray("Second.vornpreset"));
    // 46 factory entries plus "Second" give 47.
    EXPECT_EQ(manager().entries.size(), 47u);
    EXPECT_EQ(indexOf("First"), -1);
}

TEST_F(UserPresetTest, DeletingTouchesNothingOutsideTheFolder)
{
    ASSERT_TRUE(manager().saveUser("Mine", "").wasOk());
    const auto outside = home.getChildFile("outside.vornpreset");
    ASSERT_TRUE(outside.replaceWithText("keep me"));

    // the list is readable by the editor; a stray file there must still not be deleted
    manager().entries[46].file = outside;
    // The entry now names a file outside the user folder, so the delete must check where the file
    // lies and not just trust the list.
    const auto result = manager().deleteUser(46);

    EXPECT_EQ(result.getErrorMessage(), "Cannot delete outside.vornpreset");
    EXPECT_EQ(outside.loadFileAsString(), "keep me");
    EXPECT_TRUE(PresetManager::userDir().getChildFile("Mine.vornpreset").existsAsFile());
}

TEST_F(UserPresetTest, AFolderThatCannotBeMadeIsReported)
{
    // a file where the maker's folder should be
    const auto blocker = PresetManager::userDir().getParentDirectory();
    // The blocker's own parent is created first, so that a plain file can take the place of the
    // folder that should hold the preset folder.
    ASSERT_TRUE(blocker.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));

    const auto result = manager().saveUser("Anything", "");

    // The message carries the full path of the preset folder that could not be created.
    EXPECT_EQ(result.getErrorMessage(), "Cannot create " + PresetManager::userDir().getFullPathName());
    EXPECT_EQ(blocker.loadFileAsString(), "not a folder");
    // Nothing is listed and the selection stays -1, as it was before the save.
    EXPECT_EQ(manager().entries.size(), 46u);
    EXPECT_EQ(manager().current, -1);
}

TEST_F(UserPresetTest, AFolderInThePresetsPlaceIsNotReplaced)
{
    const auto folder = presetFolder().getChildFile("Blocked.vornpreset");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("inside.txt").replaceWithText("inside"));
    manager().rescan();
    // A directory with a preset extension is not listed, so the list keeps only the factory
    // entries.
    EXPECT_EQ(manager().entries.size(), 46u); // folders are not listed

    const auto result = manager().saveUser("Blocked", "");

    // The save must neither replace the directory nor delete what it holds.
    EXPECT_EQ(result.getErrorMessage(), "Cannot write Blocked.vornpreset");
    EXPECT_EQ(folder.getChildFile("inside.txt").loadFileAsString(), "inside");
    // Only the directory is in the folder, so no temporary file is left beside it.
    EXPECT_EQ(folderListing(), juce::StringArray("Blocked.vornpreset")); // and no leftovers beside it
}

#if JUCE_WINDOWS
/** Holds a file open as another program may (an editor, a virus scanner), sharing nothing: meanwhile no one else can
    read it, write it or replace it. */
class HeldOpen
{
    HANDLE handle;

public:
    // A share mode of 0 keeps any other open, for reading or writing, from succeeding while this
    // handle lives. OPEN_EXISTING makes the call fail if the file is missing.
    explicit HeldOpen(const juce::File& file)
        : handle(CreateFileW(file.getFullPathName().toWideCharPointer(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }

    ~HeldOpen()
    {
        // Only a valid handle is closed.
        if (active)
            CloseHandle(handle);
    }

    // Declared after handle, so it is initialised from the handle that CreateFileW has already
    // returned.
    const bool active = handle != INVALID_HANDLE_VALUE;
};

/** What stops a save half way on Windows: the preset being replaced is held open by another program. */
struct SaveInterruption : HeldOpen
{
    // Holding the preset open stops the save from replacing it.
    explicit SaveInterruption(const juce::File& target) : HeldOpen(target) {}
};
#else
/** Lowers the largest file size this process may write, as a full disk would stop a save half way. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Keeps the current limits, so the destructor can restore them.
        getrlimit(RLIMIT_FSIZE, &old);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // test process.
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        auto lowered = old;
        // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise
        // the soft limit back.
        lowered.rlim_cur = bytes;
        // The test asserts this flag, so it does not pass silently if the limit could not be set.
        active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }

    ~FileSizeLimit()
    {
        // The limit is restored before the old signal handler, so no oversized write can meet the
        // default handler in between.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }

    bool active = false;

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

/** What stops a save half way here: the disk fills (the file is well over the 100 bytes allowed). */
struct SaveInterruption : FileSizeLimit
{
    // 100 bytes is less than one preset needs, since a preset holds an XML declaration plus one
    // element for every parameter.
    explicit SaveInterruption(const juce::File&) : FileSizeLimit(100) {}
};
#endif

TEST_F(UserPresetTest, AFailedSaveKeepsTheOldFile)
{
    vorn::test::setParameter(state(), "decay", 10.0f);
    // The first save writes decay 10. Its bytes are kept to check that the failed save leaves them
    // untouched.
    ASSERT_TRUE(manager().saveUser("Keep", "Mine").wasOk());
    const auto file = PresetManager::userDir().getChildFile("Keep.vornpreset");
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    // Selects factory entry 3, so the test can check that a failed save does not move the
    // selection to 46.
    ASSERT_TRUE(manager().load(3));

    vorn::test::setParameter(state(), "decay", 90.0f);
    juce::Result result = juce::Result::ok();
    {
        // Scoped, so the file is released or the limit lifted before the checks below read the
        // file.
        const SaveInterruption interruption(file);
        ASSERT_TRUE(interruption.active);
        result = manager().saveUser("Keep", "Mine");
    }

    EXPECT_EQ(result.getErrorMessage(), "Cannot write Keep.vornpreset");
    juce::MemoryBlock after;
    ASSERT_TRUE(file.loadFileAsData(after));
    // The old file is unchanged byte for byte, and no partial or temporary file sits beside it.
    EXPECT_EQ(after, before);
    EXPECT_EQ(folderListing(), juce::StringArray("Keep.vornpreset"));
    EXPECT_EQ(manager().current, 3);
    EXPECT_EQ(manager().entries.size(), 47u);

    vorn::test::setParameter(state(), "decay", 50.0f);
    ASSERT_TRUE(manager().load(46));
    // The kept file still loads the first save's decay of 10, not 90 or 50.
    EXPECT_EQ(value("decay"), 10.0f);
}

TEST_F(UserPresetTest, RescanListsTheFolderWithCategories)
{
    // Each call rescans, and the explicit rescan below picks up the file in the subfolder.
    placeFile("Vox.vornpreset", "<VornPreset category=\"Vocals\"/>");
    placeFile("Plain.vornpreset", "<VornPreset/>");
    placeFile("Other.xml", "<VornPreset category=\"Vocals\"/>");                         // wrong extension
    placeFile(".Hidden.vornpreset", "<VornPreset category=\"Secret\"/>");                // hidden files count
    presetFolder().getChildFile("Sub").createDirectory();                                // sub-folders are not searched
    presetFolder().getChildFile("Sub/Deep.vornpreset").replaceWithText("<VornPreset/>"); //
    manager().rescan();

    std::map<juce::String, juce::String> categories;
    for (size_t i = 46; i < manager().entries.size(); ++i)
    {
        const auto& e = manager().entries[i];
        categories[e.name] = e.category;
        EXPECT_EQ(e.factoryIndex, -1);
        EXPECT_EQ(e.file.getParentDirectory(), PresetManager::userDir());
    }

    // A preset with no category attribute is filed as "User". The .xml file and the file in the
    // subfolder are missing from the list.
    const std::map<juce::String, juce::String> expected{{"Vox", "Vocals"}, {"Plain", "User"}, {".Hidden", "Secret"}};
    EXPECT_EQ(categories, expected);
    // Filtering by category "Vocals" with the lower-case text "vox" still finds the one preset
    // "Vox".
    EXPECT_EQ(manager().indicesFor("Vocals", "vox").size(), 1u);
}

TEST_F(UserPresetTest, SteppingBackFromNothingReachesTheLastUserPreset)
{
    ASSERT_TRUE(manager().saveUser("Zed", "").wasOk());
    // Setting current to -1 means no preset is selected.
    manager().current = -1;
    // Stepping back from nothing lands on the last entry, which is the user preset at 46.
    ASSERT_TRUE(manager().step(-1, "All"));
    EXPECT_EQ(manager().current, 46);
    // Stepping forward from the last entry under "All" wraps round to 0.
    ASSERT_TRUE(manager().step(+1, "All"));
    EXPECT_EQ(manager().current, 0);
    // Under "User" the only match is "Zed", so stepping from the factory entry 0 reaches 46.
    ASSERT_TRUE(manager().step(+1, "User"));
    EXPECT_EQ(manager().current, 46);
}

TEST_F(UserPresetTest, AFileNamingTwoParametersChangesOnlyThose)
{
    // The file names only two parameters, so every other parameter must keep its scrambled value.
    placeFile("Two.vornpreset", presetWith("<P id=\"decay\" v=\"33.0\"/>\n<P id=\"size\" v=\"12.0\"/>"));
    scramble();
    auto expected = snapshot();
    expected["decay"] = 33.0f;
    expected["size"] = 12.0f;
    ChangeCounter changes(manager());

    ASSERT_TRUE(manager().load(46));

    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(manager().current, 46);
    // A successful load sends exactly one change notification.
    EXPECT_EQ(changes.take(), 1);
}

TEST_F(UserPresetTest, AFileThatIsNotXmlIsListedButDoesNotLoad)
{
    placeFile("Broken.vornpreset", "this is not a preset");
    // A file that does not parse is still listed, under the default category "User".
    ASSERT_EQ(manager().entries.size(), 47u);
    EXPECT_EQ(manager().entries[46].name, "Broken");
    EXPECT_EQ(manager().entries[46].category, "User");

    ASSERT_TRUE(manager().load(7));
    scramble();
    const auto before = snapshot();
    ChangeCounter changes(manager());

    // The failed load keeps the values, keeps the selection on 7 and sends no notification.
    EXPECT_FALSE(manager().load(46));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(manager().current, 7);
    EXPECT_EQ(changes.take(), 0);
}

TEST_F(UserPresetTest, AVanishedFileDoesNotLoad)
{
    ASSERT_TRUE(manager().saveUser("Gone", "").wasOk());
    ASSERT_TRUE(PresetManager::userDir().getChildFile("Gone.vornpreset").deleteFile());
    // The entry outlives its deleted file, since there was no rescan, and loading it fails.
    EXPECT_FALSE(manager().load(46));
    EXPECT_EQ(manager().current, 46); // from the save
}

/** The text repeated, for files of a given size or depth. */
std::string repeated(const std::string& text, int times)
{
    std::string s;
    // Reserving up front avoids repeated reallocation when building strings of a million
    // characters or more.
    s.reserve(text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        s += text;
    return s;
}

TEST_F(UserPresetTest, BadFilesNeverCrashHangOrSetMoreThanTheirValidValues)
{
    const std::string twoValid = "<P id=\"decay\" v=\"33\"/><P id=\"size\" v=\"12\"/>";
    // Maps hold only the ids a load must set. Every other parameter must keep its scrambled value.
    const std::map<juce::String, float> validChanges{{"decay", 33.0f}, {"size", 12.0f}};
    const std::map<juce::String, float> nothing;

    const struct
    {
        const char* label;
        std::string content;
        bool loads;
        std::map<juce::String, float> changes;
    } cases[] = {
        {"empty", "", false, nothing},
        {"plain text", "decay=100", false, nothing},
        {"unclosed root", "<VornPreset><P id=\"decay\" v=\"9\"/>", false, nothing},
        {"binary", std::string("\x01\x00<\xff\xfe>\x7f", 7), false, nothing},
        {"deeply nested", presetWith(repeated("<a>", 100000) + twoValid + repeated("</a>", 100000)), false, nothing},
        {"nested without end tags", presetWith(repeated("<a>", 300000)), false, nothing},
        {"nested end tags in attributes", presetWith(repeated("<a x=\"</\">", 50000)), false, nothing},
        {"huge", presetWith(twoValid + "<!--" + repeated("x", 1100000) + "-->"), false, nothing},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"&a;&a;\">]><VornPreset><P id=\"decay\" v=\"&a;\"/>"
         "</VornPreset>",
         false, nothing},
        {"external document type", "<!DOCTYPE p SYSTEM \"/dev/zero\"><VornPreset>" + twoValid + "</VornPreset>", false,
         nothing},
        {"not a number", presetWith(twoValid + "<P id=\"predelay\" v=\"abc\"/><P id=\"width\" v=\"12abc\"/>"), true,
         validChanges},
        {"not finite",
         presetWith("<P id=\"predelay\" v=\"nan\"/><P id=\"width\" v=\"inf\"/><P id=\"mix\" v=\"-inf\"/>"
                    "<P id=\"dryWet\" v=\"1e999\"/><P id=\"t1\" v=\"-1e400\"/><P id=\"t2\" v=\"NaN\"/>" +
                    twoValid),
         true, validChanges},
        {"exponents too long for the framework's reader (it would read 20 and 30)",
         presetWith("<P id=\"predelay\" v=\"2e4294967297\"/><P id=\"width\" v=\"3e-4294967297\"/>" + twoValid),
         true,
         {{"decay", 33.0f}, {"size", 12.0f}, {"width", 0.0f}}},
        {"empty value", presetWith(twoValid + "<P id=\"predelay\" v=\"\"/><P id=\"width\" v=\" \"/>"), true,
         validChanges},
        {"unknown ids",
         presetWith(twoValid + "<P id=\"distance\" v=\"3\"/><P id=\"\" v=\"3\"/><P v=\"3\"/><P id=\"Decay\" v=\"3\"/>"),
         true, validChanges},
        {"elements other than P", presetWith("<Q id=\"width\" v=\"3\"/><p id=\"mix\" v=\"3\"/>" + twoValid), true,
         validChanges},
        {"nested as deep as allowed",
         presetWith(repeated("<g>", PresetManager::kMaxNesting - 1) + repeated("</g>", PresetManager::kMaxNesting - 1) +
                    twoValid),
         true, validChanges},
        {"nested one deeper",
         presetWith(repeated("<g>", PresetManager::kMaxNesting) + repeated("</g>", PresetManager::kMaxNesting) +
                    twoValid),
         false, nothing},
        {"nested P", presetWith("<Group><P id=\"width\" v=\"3\"/></Group>" + twoValid), true, validChanges},
        {"no P at all", presetWith(""), true, nothing},
        {"any root tag", "<Whatever>" + twoValid + "</Whatever>", true, validChanges},
        {"missing value counts as 0", presetWith("<P id=\"width\"/>"), true, {{"width", 0.0f}}},
        {"beyond the range",
         presetWith("<P id=\"predelay\" v=\"500\"/><P id=\"t1\" v=\"-20\"/>"),
         true,
         {{"predelay", 255.0f}, {"t1", 0.0f}}},
        {"beyond float",
         presetWith("<P id=\"predelay\" v=\"1e300\"/><P id=\"detune\" v=\"-1e300\"/>"),
         true,
         {{"predelay", 255.0f}, {"detune", -1.5f}}},
        {"between steps",
         presetWith("<P id=\"decay\" v=\"41.7\"/><P id=\"effectMode\" v=\"2.6\"/>"),
         true,
         {{"decay", 42.0f}, {"effectMode", 3.0f}}},
        {"number forms",
         presetWith("<P id=\"decay\" v=\" 4e1 \"/><P id=\"size\" v=\"+.5E2\"/><P id=\"lowTilt\" v=\"-0.5\"/>"),
         true,
         {{"decay", 40.0f}, {"size", 50.0f}, {"lowTilt", -0.5f}}},
        {"comments and byte order mark",
         std::string("\xef\xbb\xbf<?xml version=\"1.0\"?><!-- made by hand --><VornPreset>") + twoValid +
             "<![CDATA[ <P id=\"width\" v=\"3\"/> ]]></VornPreset>",
         true, validChanges},
        {"single quotes", "<VornPreset category='X'><P id='decay' v='33'/><P id='size' v='12'/></VornPreset>", true,
         validChanges},
    };

    for (const auto& c : cases)
    {
        const auto file = presetFolder().getChildFile("Case.vornpreset");
        // Deletes first and then appends the raw bytes, so the file holds exactly the content,
        // including the NUL in the "binary" case, whose std::string is built with an explicit
        // length of 7.
        file.deleteFile();
        ASSERT_TRUE(file.create().wasOk()) << c.label;
        ASSERT_TRUE(file.appendData(c.content.data(), c.content.size())) << c.label;
        manager().rescan();
        // Every file is listed whatever its content, so the case is always at index 46.
        ASSERT_EQ(manager().entries.size(), 47u) << c.label; // always listed

        // Selects entry 11 so that a refused load can be told apart from a successful one by the
        // current index.
        ASSERT_TRUE(manager().load(11));
        scramble();
        auto expected = snapshot();
        for (const auto& [id, v] : c.changes)
            expected[id] = v;

        EXPECT_EQ(manager().load(46), c.loads) << c.label;
        // When a load is refused the selection stays on 11.
        EXPECT_EQ(manager().current, c.loads ? 46 : 11) << c.label;

        const auto after = snapshot();
        for (const auto& [id, v] : expected)
        {
            // No case may leave a NaN or an infinity in any parameter, even when the expected
            // value is met.
            EXPECT_TRUE(std::isfinite(after.at(id))) << c.label << ": " << id;
            // Unchanged parameters must equal their scrambled values, and changed ones must equal
            // the clamped or rounded result. For example, predelay 500 becomes 255, and decay 41.7
            // becomes 42.
            EXPECT_NEAR(after.at(id), v, 1e-4f) << c.label << ": " << id;
        }
    }
}

TEST_F(UserPresetTest, FilesThatAreNotOrdinaryFilesDoNotLoad)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows has no pipes or device files that a folder listing could show";
#else
    const auto dir = presetFolder();

    // a pipe and a device would block or never end if opened and read
    const auto fifo = dir.getChildFile("Pipe.vornpreset");
    // A named pipe; opening it for reading would wait for a writer.
    ASSERT_EQ(mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // A link to /dev/zero, which never reaches an end of file when read.
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(dir.getChildFile("Zero.vornpreset"), false));
    // A directory with the preset extension, which must not be listed.
    ASSERT_TRUE(dir.getChildFile("Folder.vornpreset").createDirectory().wasOk());

    manager().rescan();

    std::map<juce::String, juce::String> listed;
    for (size_t i = 46; i < manager().entries.size(); ++i)
        listed[manager().entries[i].name] = manager().entries[i].category;
    // The pipe and the link are listed with the default category "User", while the directory is
    // not listed.
    const std::map<juce::String, juce::String> expected{{"Pipe", "User"}, {"Zero", "User"}};
    EXPECT_EQ(listed, expected);

    scramble();
    const auto before = snapshot();
    for (size_t i = 46; i < manager().entries.size(); ++i)
        EXPECT_FALSE(manager().load(static_cast<int>(i))) << manager().entries[i].name;
    EXPECT_EQ(snapshot(), before);
#endif
}

TEST_F(UserPresetTest, AnUnreadableFileDoesNotLoad)
{
    const auto file = placeFile("Locked.vornpreset", presetWith("<P id=\"decay\" v=\"33\"/>"));
#if JUCE_WINDOWS
    const HeldOpen locked(file); // another program holds it, sharing nothing
    ASSERT_TRUE(locked.active);
#else
    // Root reads files whatever their mode, so the test could not make the file unreadable.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root from reading";
    // Mode 0 removes every permission from the file.
    ASSERT_EQ(chmod(file.getFullPathName().toRawUTF8(), 0), 0);
#endif
    manager().rescan();
    // The file says "Test", but since it cannot be read, the rescan falls back to "User".
    EXPECT_EQ(manager().entries[46].category, "User");

    const auto before = snapshot();
    // The failed load leaves every parameter as it was.
    EXPECT_FALSE(manager().load(46));
    EXPECT_EQ(snapshot(), before);
}

} // namespace
