// The options screen, run frame by frame: the test scripts the keys of each frame through
// the present hook and reads the highlight, the values and the notices off the canvas.
#include "records/options_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/keyboard.h"
#include "records/options.h"
#include "shell/frame.h"
#include "shell/screen_handover.h"
#include "state/assets.h"
#include "state/game_values.h"
#include "tests/system_support.h"
#include "tests/test_support.h"

namespace {

constexpr TSettings kDefaults = {0, 162, 160, 38, 40, 37, 39};

TSettings Current() { return SettingsOf(options.screen, options.keys); }

enum class THighlight { None, Blue, Green };

struct TSeenHighlight {
    int row = 0;  // 0 unless exactly one row is highlighted
    THighlight colour = THighlight::None;
    bool operator==(const TSeenHighlight&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TSeenHighlight& seen) {
    const char* const colours[] = {"none", "blue", "green"};
    return out << "row " << seen.row << " " << colours[static_cast<int>(seen.colour)];
}

// A point of each row's highlight rectangle that no text reaches: left of the values for
// the setting rows, left of the labels for Save, Defaults and Exit.
constexpr int kProbeX[10] = {485, 485, 485, 485, 485, 485, 485, 125, 305, 525};
constexpr int kProbeY[10] = {210, 230, 250, 270, 290, 310, 330, 460, 460, 460};

THighlight HighlightOf(int row) {
    const std::uint32_t pixel = CanvasPixel(kProbeX[row - 1], kProbeY[row - 1]);
    const int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    if (red == 0 && green == 0 && blue > 0) return THighlight::Blue;
    if (red == 0 && green > 0 && blue == 0) return THighlight::Green;
    return THighlight::None;
}

TSeenHighlight Highlighted() {
    TSeenHighlight seen;
    int count = 0;
    for (int row = 1; row <= 10; ++row) {
        const THighlight colour = HighlightOf(row);
        if (colour == THighlight::None) continue;
        ++count;
        seen = {row, colour};
    }
    return count == 1 ? seen : TSeenHighlight{};
}

// The value cell of a setting row (1 to 7): the width of its highlight, one row high.
std::vector<std::uint32_t> ValueCell(int row) { return GrabPixmap(480, 180 + 20 * row, 175, 20).pixels; }

// The value cell as it looks with nothing but `text` drawn as a value. Draws over the
// canvas, so it comes after every other look at the frame.
std::vector<std::uint32_t> ExpectedValueCell(int row, const std::string& text) {
    ClearCanvas();
    SetTransform(0.0f, 1.0f, 1.0f);
    SetBlend(TBlend::Masked);
    SetAlpha(1.0f);
    SetColor(255, 255, 255);
    SetFont(&assets.smallFont);
    DrawText(text, 500, static_cast<float>(180 + 20 * row));
    std::vector<std::uint32_t> cell = ValueCell(row);
    ClearCanvas();
    return cell;
}

bool NoticeShown() { return AnyLit(0, 500, 800, 20); }

// What the test does at the end of each frame, frame 0 first. Keys tapped there act in the
// next frame's input, and what that input changes is drawn in the frame after. The frame in
// which the last entry's keys act needs no entry of its own.
using TScript = std::vector<std::function<void()>>;

class OptionsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        LoadGameAssets();
        CreateCanvas(800, 600);
        ResetDrawState();
        ResetAsStartUp();  // the folder is empty: the defaults, as on a first run
    }

    void TearDown() override {
        SetPresentHook(nullptr);
        ResetGameGlobals();
        ClearCanvas();
    }

    // Runs the screen with the script; returns how many frames it showed. A screen still
    // open after the script is told to leave (ESCAPE and an arrow end any wait), and a
    // screen that will not leave at all stops the run rather than hang it.
    int Run(const TScript& script) {
        int frames = 0;
        SetPresentHook([&] {
            const std::size_t frame = static_cast<std::size_t>(frames++);
            if (frame < script.size()) {
                script[frame]();
            } else if (frame == script.size()) {
                // The frame in which the script's last keys act: where it should leave.
            } else if (frame < script.size() + 10) {
                ADD_FAILURE() << "still open after the script, at frame " << frame;
                Tap(VK_ESCAPE);
                Tap(VK_LEFT);
            } else {
                std::fprintf(stderr, "the options screen does not leave\n");
                std::abort();
            }
        });
        VisitOptionsScreenToItsEnd();
        SetPresentHook(nullptr);
        return frames;
    }

    TTemporaryFolder folder;
};

auto Taps(int code) {
    return [code] { Tap(code); };
}
void Nothing() {}

// The screen runs inside its caller's frame, so this is how the rest of the game (and a
// test) can tell it is showing.
TEST_F(OptionsScreen, SaysItIsOpenInEveryFrameItShowsAndClosedOnceLeft) {
    EXPECT_FALSE(OptionsScreenIsOpen());
    std::vector<bool> open;
    const auto look = [&] { open.push_back(OptionsScreenIsOpen()); };
    const int frames = Run({look, look, [&] {
                                look();
                                Tap(VK_ESCAPE);
                            }});
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(open, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(OptionsScreenIsOpen());
}

TEST_F(OptionsScreen, UpAndDownMoveAndWrapWhileLeftAndRightDoNothing) {
    const struct {
        int start;
        int key;
        int expected;
    } cases[] = {
        {1, VK_UP, 10},  {10, VK_DOWN, 1}, {4, VK_DOWN, 5}, {4, VK_UP, 3},
        {1, VK_LEFT, 1}, {1, VK_RIGHT, 1}, {2, VK_LEFT, 2}, {8, VK_RIGHT, 8},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE("from row " + std::to_string(entry.start) + " key " + std::to_string(entry.key));
        optionsScreen.row = entry.start;
        TSeenHighlight seen;
        const int frames = Run({Taps(entry.key), Nothing, [&] {
                                    seen = Highlighted();
                                    Tap(VK_ESCAPE);
                                }});
        EXPECT_EQ(seen, (TSeenHighlight{entry.expected, THighlight::Blue}));
        EXPECT_EQ(optionsScreen.row, entry.expected);
        EXPECT_EQ(frames, 4);
        EXPECT_EQ(options.editScreen, 0);
    }
}

TEST_F(OptionsScreen, ABindingShowsAtOnceButIsOnlyAWorkingCopy) {
    const struct {
        int row;
        int code;
        const char* name;
    } cases[] = {
        {2, VK_SPACE, "SPACE"},
        {3, 189, ""},              // a key without a name shows nothing
        {2, VK_RETURN, "ENTER"},   // the ENTER that started the wait is not taken for the binding
        {7, VK_ESCAPE, "ESCAPE"},  // and ESCAPE binds rather than cancels
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        options.BeginEdit();
        optionsScreen.row = entry.row;
        TSeenHighlight waiting, afterInput;
        std::vector<std::uint32_t> shown, expected;
        const int frames = Run({
            [] {
                Tap(8);  // a stray BACKSPACE before ENTER must not become the binding
                Tap(VK_RETURN);
            },
            Taps(entry.code),
            [&] {
                waiting = Highlighted();
                Tap(VK_DOWN);  // moves the highlight off the value, to read it
            },
            [&] { afterInput = Highlighted(); },
            [&] {
                shown = ValueCell(entry.row);
                expected = ExpectedValueCell(entry.row, entry.name);
                Tap(VK_ESCAPE);
            },
        });
        EXPECT_EQ(frames, 6);
        EXPECT_EQ(waiting, (TSeenHighlight{entry.row, THighlight::Green}));
        EXPECT_EQ(afterInput, (TSeenHighlight{entry.row, THighlight::Blue}));
        EXPECT_TRUE(shown == expected);
        // Leaving without Save keeps what was in force.
        EXPECT_EQ(Current(), kDefaults);
        EXPECT_EQ(GlobalSettings(), kDefaults);
        EXPECT_TRUE(folder.FileNames().empty());
    }
}

TEST_F(OptionsScreen, SaveStoresTheBindingAndShowsTheNoticeUntilLeft) {
    optionsScreen.row = 2;
    bool noticeBeforeSave = true;
    std::vector<bool> noticeAfterSave;
    std::string savedNotice;
    TSettings globalsBeforeSave{}, globalsAfterSave{};
    const int frames = Run({
        Taps(VK_RETURN),
        Taps(VK_SPACE),
        Taps(VK_UP),
        Taps(VK_UP),
        Taps(VK_UP),
        Taps(VK_UP),  // Fire, Screen, Exit, Defaults, Save
        [&] {
            noticeBeforeSave = NoticeShown();
            globalsBeforeSave = GlobalSettings();
            Tap(VK_RETURN);
        },
        Nothing,
        [&] {
            globalsAfterSave = GlobalSettings();
            noticeAfterSave.push_back(NoticeShown());
        },
        [&] {
            noticeAfterSave.push_back(NoticeShown());
            savedNotice = OptionsNoticeShown();
            Tap(VK_ESCAPE);
        },
        [&] { noticeAfterSave.push_back(NoticeShown()); },
    });
    EXPECT_EQ(frames, 11);
    EXPECT_FALSE(noticeBeforeSave);
    EXPECT_EQ(globalsBeforeSave, kDefaults);
    const TSettings saved = {0, VK_SPACE, 160, 38, 40, 37, 39};
    EXPECT_EQ(globalsAfterSave, saved);
    EXPECT_EQ(noticeAfterSave, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(savedNotice, "Options Saved");
    EXPECT_EQ(ReadFileBytes("game.opt"), OptionsFileBytes(saved));
    EXPECT_EQ(optionsScreen.notice, TSaveNotice::None);

    // The next visit starts without the notice, on the Save row.
    bool noticeOnReturn = true;
    TSeenHighlight seen;
    Run({[&] {
        noticeOnReturn = NoticeShown();
        seen = Highlighted();
        Tap(VK_ESCAPE);
    }});
    EXPECT_FALSE(noticeOnReturn);
    EXPECT_EQ(seen, (TSeenHighlight{8, THighlight::Blue}));
}

// Rows 2 to 7 are the six controls in the order of the file: a key bound on each row and
// saved lands in that control's place in "game.opt" and in the bindings play reads.
TEST_F(OptionsScreen, EachKeyRowBindsItsOwnControlInTheFilesOrder) {
    TSettings expected = kDefaults;
    for (int row = 2; row <= 7; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const int code = 'A' + row;  // a key no row holds yet
        optionsScreen.row = row;
        TScript script = {Taps(VK_RETURN), Taps(code)};
        for (int down = row; down < 8; ++down) script.push_back(Taps(VK_DOWN));  // to Save
        script.push_back(Taps(VK_RETURN));
        script.push_back(Nothing);  // the frame the Save row acts in
        script.push_back(Taps(VK_ESCAPE));
        Run(script);
        expected[static_cast<std::size_t>(row - 1)] = code;
        EXPECT_EQ(ReadFileBytes("game.opt"), OptionsFileBytes(expected));
        EXPECT_EQ(GlobalSettings(), expected);
    }
}

TEST_F(OptionsScreen, WhenSaveCannotWriteTheFileItsOldContentsStayInForce) {
    const TSettings custom = {1, 65, 66, 67, 68, 69, 70};
    WriteFileBytes("game.opt", OptionsFileBytes(custom));
    LoadOptions();
    optionsScreen.row = 9;
    std::string notice;
    int frames = 0;
    WithFileSizeLimit(10, [&] {
        frames = Run({
            Taps(VK_RETURN),
            Nothing,  // Defaults into the working copy
            Taps(VK_UP),
            Taps(VK_RETURN),
            Nothing,  // then Save, which cannot write
            [&] {
                notice = OptionsNoticeShown();
                Tap(VK_ESCAPE);
            },
        });
    });
    EXPECT_EQ(frames, 7);
    // The player is not told the options were saved.
    EXPECT_EQ(notice, "Options not saved");
    EXPECT_EQ(optionsScreen.notice, TSaveNotice::None) << "the notice goes when the screen is left";
    EXPECT_EQ(Current(), custom);
    EXPECT_EQ(GlobalSettings(), custom);
    EXPECT_EQ(ReadFileBytes("game.opt"), OptionsFileBytes(custom));
}

// The reason goes to stderr, one line; a Save that works afterwards in the same visit
// turns the notice back to "Options Saved".
TEST_F(OptionsScreen, AFailedSaveSaysWhyOnStderrAndALaterSaveIsShownAsSaved) {
    options.fileName = "no-such-folder/game.opt";
    optionsScreen.row = 8;
    std::string afterFailure, afterSuccess;
    testing::internal::CaptureStderr();
    const int frames = Run({
        Taps(VK_RETURN),
        Nothing,
        [&] {
            afterFailure = OptionsNoticeShown();
            options.fileName = "game.opt";
            Tap(VK_RETURN);
        },
        Nothing,
        [&] {
            afterSuccess = OptionsNoticeShown();
            Tap(VK_ESCAPE);
        },
    });
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(afterFailure, "Options not saved");
    EXPECT_EQ(afterSuccess, "Options Saved");
    EXPECT_EQ(printed, "Vorrakai: cannot write no-such-folder/game.opt: " + std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_EQ(ReadFileBytes("game.opt"), OptionsFileBytes(kDefaults));
}

TEST_F(OptionsScreen, DefaultsThenExitChangesNothingThatIsInForce) {
    const TSettings custom = {1, 65, 66, 67, 68, 69, 70};
    WriteFileBytes("game.opt", OptionsFileBytes(custom));
    LoadOptions();
    optionsScreen.row = 9;
    int workingFire = 0;
    const int frames = Run({
        Taps(VK_RETURN), Nothing,
        [&] {
            workingFire = options.editKeys[TControl::Fire];
            Tap(VK_DOWN);
        },
        Taps(VK_RETURN),
        Nothing,  // Exit acts in the frame after this one, which is the last
    });
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(workingFire, 162);
    EXPECT_EQ(Current(), custom);
    EXPECT_EQ(GlobalSettings(), custom);
    EXPECT_EQ(ReadFileBytes("game.opt"), OptionsFileBytes(custom));
}

TEST_F(OptionsScreen, EscapeWhileTheScreenRowWaitsActsOnlyAfterTheToggle) {
    bool hintBeforeWait = true, hintWhileWaiting = false;
    TSeenHighlight waiting;
    int editScreenAfterLeft = -1;
    const int frames = Run({
        Taps(VK_RETURN),
        [&] {
            hintBeforeWait = AnyLit(0, 500, 800, 20);
            Tap(VK_ESCAPE);
        },
        [&] {
            hintWhileWaiting = AnyLit(0, 500, 800, 20);
            waiting = Highlighted();
            Tap(VK_LEFT);
            Tap(VK_F2);  // not asked by this screen, so it must not outlive it
        },
        [&] { editScreenAfterLeft = options.editScreen; },  // the pending ESCAPE leaves next
    });
    EXPECT_EQ(frames, 5);
    EXPECT_FALSE(hintBeforeWait);
    EXPECT_TRUE(hintWhileWaiting);
    EXPECT_EQ(waiting, (TSeenHighlight{1, THighlight::Green}));
    EXPECT_EQ(editScreenAfterLeft, 1);
    EXPECT_EQ(options.screen, 0);
    EXPECT_EQ(screenMode, 0);
    EXPECT_TRUE(folder.FileNames().empty());
    EXPECT_EQ(KeyHit(VK_F2), 0);
}

TEST_F(OptionsScreen, ComingBackOpensOnTheLastRowWithoutWaiting) {
    optionsScreen.row = 5;
    Run({Taps(VK_DOWN), Taps(VK_ESCAPE)});

    TSeenHighlight onReturn;
    Run({
        [&] {
            onReturn = Highlighted();
            Tap(VK_DOWN);
        },
        Taps(VK_DOWN),
        Taps(VK_DOWN),
        Taps(VK_DOWN),  // to Exit, which is left from a wait
        Taps(VK_RETURN),
        Nothing,
    });
    EXPECT_EQ(onReturn, (TSeenHighlight{6, THighlight::Blue}));

    Run({[&] {
        onReturn = Highlighted();
        Tap(VK_ESCAPE);
    }});
    EXPECT_EQ(onReturn, (TSeenHighlight{10, THighlight::Blue}));
    EXPECT_FALSE(optionsScreen.capturing);
}

}  // namespace
