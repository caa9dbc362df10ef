// The frame of both programs: the game on a back end, the back end given
// back once, and the game's last screen left on standard output only when
// the game ended by itself.
#include "console/program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backends/scripted/scripted_backend.h"
#include "tests/support/scoped_env.h"

namespace zq {
namespace {

// Notes what Finish was given, and what had been printed by then.
class FinishingBackend : public ScriptedBackend {
 public:
  explicit FinishingBackend(std::FILE* out) : out_(out) {}
  void Finish(const TextScreen& screen, int exit_code) override {
    codes.push_back(exit_code);
    last_row = screen.RowText(1);
    printed_before = std::ftell(out_);
  }
  std::optional<int> PendingTermination() override { return termination; }

  std::vector<int> codes;
  std::string last_row;
  long printed_before = -1;
  std::optional<int> termination;

 private:
  std::FILE* out_;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { out = std::tmpfile(); }
  void TearDown() override { std::fclose(out); }
  std::string Printed() {
    std::fflush(out);
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    return text;
  }
  std::FILE* out = nullptr;
};

int GoodBye(Console& con) {
  con.MoveCursor(3, 2);
  con.WriteText("Good bye");
  con.MoveCursor(1, 5);
  con.WriteChar(0xC9);  // ╔
  con.WriteChar(0xCD);  // ═
  return 0;
}

TEST_F(ProgramTest, AGameThatEndsByItselfLeavesItsLastScreenAfterTheBackEndIsGivenBack) {
  FinishingBackend backend(out);
  EXPECT_EQ(RunConsoleProgram(backend, {}, GoodBye, out), 0);
  EXPECT_EQ(backend.codes, (std::vector<int>{0}));
  EXPECT_EQ(backend.printed_before, 0);  // nothing before Finish
  EXPECT_EQ(Printed(), "  Good bye\n\xE2\x95\x94\xE2\x95\x90\n");
}

TEST_F(ProgramTest, CtrlCATerminatingSignalOrAClosedWindowLeaveNothing) {
  struct Case {
    const char* name;
    bool ctrl_c;
    std::optional<int> termination;
    int code;
  };
  const std::vector<Case> cases = {
      {"Ctrl-C", true, std::nullopt, 255},
      {"SIGTERM", false, 143, 143},
      {"the window closed", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::rewind(out);
    FinishingBackend backend(out);
    if (c.ctrl_c) backend.BreakAt(0);
    backend.termination = c.termination;
    EXPECT_EQ(RunConsoleProgram(backend, {}, GoodBye, out), c.code);
    EXPECT_EQ(backend.codes, (std::vector<int>{c.code}));
    EXPECT_EQ(std::ftell(out), 0) << "printed: " << Printed();
  }
}

TEST_F(ProgramTest, TheGameGetsTheCommandLineWords) {
  FinishingBackend backend(out);
  auto game = [](Console& con) {
    return con.ArgumentCount() == 2 && con.Argument(1) == "NoSound" && con.Argument(2) == "x" ? 0
                                                                                              : 1;
  };
  EXPECT_EQ(RunConsoleProgram(backend, {"NoSound", "x"}, game, out), 0);
}

// The seed a program is given wins over ZANQUILO_SEED, which wins over the
// time of day: the same seed, the same draws, whichever way it came.
TEST_F(ProgramTest, TheSeedGivenThenZanquiloSeed) {
  auto draws = [](Console& con) {
    con.SeedRandom();
    int value = 0;
    for (int i = 0; i < 6; ++i) value = value * 10 + con.RandomBelow(10);
    return value;
  };
  const ScopedEnv seven("ZANQUILO_SEED", "7");
  FinishingBackend from_env(out);
  const int seven_draws = RunConsoleProgram(from_env, {}, draws, nullptr);
  FinishingBackend given(out);
  EXPECT_EQ(RunConsoleProgram(given, {}, draws, nullptr, 7), seven_draws);
  FinishingBackend other(out);
  EXPECT_NE(RunConsoleProgram(other, {}, draws, nullptr, 8), seven_draws);
  // Without a stream nothing is printed, and the back end is still finished.
  EXPECT_EQ(std::ftell(out), 0);
  EXPECT_EQ(other.codes.size(), 1u);
}

TEST(ScreenLines, NonBlankRowsWithoutTrailingBlanksInUtf8OrAscii) {
  TextScreen screen;
  screen.MoveCursor(1, 3);
  screen.WriteText("Thanks \x82  ");
  screen.MoveCursor(5, 7);
  screen.WriteChar(0xC4);
  EXPECT_EQ(ScreenLines(screen, false), "Thanks \xC3\xA9\n    \xE2\x94\x80\n");
  EXPECT_EQ(ScreenLines(screen, true), "Thanks ?\n    ?\n");
  EXPECT_EQ(ScreenLines(TextScreen(), false), "");
}

}  // namespace
}  // namespace zq
