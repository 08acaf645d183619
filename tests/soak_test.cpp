// Found by the soak: the rules it broke, pinned down one by one.
#include <string>

#include "platform/keyboard.h"
#include "shell/globals.h"
#include "shell/screens.h"
#include "tests/scenario.h"

namespace {

using SoakFindingTest = GameScenario;

// With the name full (21 characters) further letters are ignored. Backspace still works
// there, and the letters typed meanwhile must not all come back after it.
TEST_F(SoakFindingTest, LettersTypedWhileTheNameIsFullDoNotComeBackAfterBackspace) {
    const std::string full(21, 'A');
    playerName = full;
    Tap('B');
    Tap('7');
    Tap(VK_SPACE);
    UpdateNameEntry();
    EXPECT_EQ(playerName, full);

    Tap(VK_BACK);
    UpdateNameEntry();
    EXPECT_EQ(playerName, std::string(20, 'A'));
    UpdateNameEntry();  // nothing typed in this frame
    EXPECT_EQ(playerName, std::string(20, 'A'));

    Tap('C');
    UpdateNameEntry();
    EXPECT_EQ(playerName, std::string(20, 'A') + "C");
}

}  // namespace
