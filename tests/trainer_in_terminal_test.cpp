// The trainer binary in a real terminal: introduction, Enter, usage text, exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/scratch_folder.h"
#include "testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// Written by the shell after the program has ended.
constexpr const char* kEnded = "--- ended";

// A fresh directory for the run (the trainer writes its settings in the current one).
struct RunDirectory {
  ScratchFolder scratch{"terminal"};
  std::string path = scratch.folder().string();
};

// The exit status the command line wrote to `file`, once it is there.
std::optional<int> waitForStatus(const fs::path& file, double seconds = 10) {
  std::optional<int> status;
  TmuxSession::waitUntil(
      [&] {
        std::ifstream in(file);
        int value;
        if (in >> value) status = value;
        return status.has_value();
      },
      seconds);
  return status;
}

TEST(TrainerInTerminal, IntroductionThenEnterShowsTheUsageAndEndsWithStatus2) {
  if (!fs::exists(DOVIVOD2_BINARY)) GTEST_SKIP() << "no trainer binary built";
  RunDirectory run;
  ASSERT_FALSE(run.path.empty());
  TmuxSession tmux("cd " + shellQuoted(run.path) + " && " + shellQuoted(DOVIVOD2_BINARY) +
                   "; echo $? > status; echo " + kEnded + "; exec sleep 600");

  ASSERT_TRUE(
      tmux.waitForLine("Programma per trasmettere nominativi casuali tratti da PED versione 4,"))
      << tmux.screen();
  EXPECT_TRUE(
      tmux.showsLine("con adattamento automatico della velocità secondo gli errori inferiori"))
      << tmux.screen();
  EXPECT_TRUE(tmux.showsLine("a quanto scelto e con variazione del suono."));
  EXPECT_TRUE(tmux.showsLine("Press enter to start"));
  EXPECT_EQ(tmux.paneFormat("#{alternate_on}"), "1");  // drawn on the terminal's own screen

  // Keys other than Enter are swallowed; the introduction stays.
  tmux.sendKey("x");
  tmux.sendKey("Escape");
  tmux.sendKey("Enter");

  // Once the marker shows, tmux has read all that the program wrote.
  ASSERT_TRUE(tmux.waitForLine(kEnded)) << tmux.screen();
  auto status = waitForStatus(fs::path(run.path) / "status");
  ASSERT_TRUE(status.has_value()) << tmux.screen();
  EXPECT_EQ(*status, 2);

  // The usage text stays readable after the program has given the terminal back.
  const char* usage[] = {
      "Devi  caricare  un  file  qualsiasi  tratto  da  PED",
      "versioni 4  e devi indicare il numero max di  errori",
      "affinchè non diminuisca automaticamente la velocità,",
      "separando  i  due  dati  con  una  virgola. Esempio:",
      "DOVIVOD2 C:\\PED.CW\\CQWPX.PED,3",
      "Quando il numero di errori è 0 si ottiene un punteggio",
      "che tiene conto della velocità e della precisione.",
  };
  std::string screen = tmux.screen();
  for (const char* line : usage) EXPECT_TRUE(tmux.showsLine(line)) << line << "\n" << screen;
  EXPECT_EQ(screen.find("Programma per trasmettere"), std::string::npos) << screen;
  EXPECT_EQ(tmux.paneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.paneFormat("#{cursor_flag}"), "1");
}

}  // namespace
