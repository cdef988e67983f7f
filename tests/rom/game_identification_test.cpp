#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "rom/game_identification.h"
#include "tests/support/rom_image.h"
#include "tests/support/temp_dir.h"

namespace {

// A prompt that gives scripted replies in turn (then empty ones) and records each call.
struct ScriptedPrompt
{
  explicit ScriptedPrompt(std::vector<std::string> scripted = {}) : replies(std::move(scripted)) {}

  std::vector<std::string> replies;
  std::vector<std::string> messages;
  std::vector<std::string> titles;
  std::vector<std::string> defaults;

  GamePrompt AsPrompt()
  {
    return [this](std::string_view message, std::string_view title, std::string_view def) {
      messages.emplace_back(message);
      titles.emplace_back(title);
      defaults.emplace_back(def);
      const std::size_t n = messages.size() - 1;
      return n < replies.size() ? replies[n] : std::string();
    };
  }
};

class IdentifyGameTest : public testing::Test
{
protected:
  IdentifyResult Identify(const RomImage& image, ScriptedPrompt& prompt)
  {
    image.WriteTo(m_dir / "ROM.BIN");
    store.RomPath = (m_dir / "ROM.BIN").string();
    return IdentifyGame(store, prompt.AsPrompt());
  }

  PaletteStore store;
  TempDir m_dir;
};

RomImage Header(std::string_view half, std::string_view serial, std::size_t size = 0x200)
{
  RomImage image(size);
  image.SetHeader(half, serial);
  return image;
}

TEST_F(IdentifyGameTest, HeaderDecidesWithoutAsking)
{
  struct Case
  {
    std::string_view half;
    const char* serial;
    int game;
  };
  const Case CASES[] = {
      {titles::SONIC1, "GM 00001009-00", 1}, {titles::SONIC1, "GM 00004049-01", 2},
      {titles::SONIC1_REV, "anything", 2}, // serial not read
      {titles::SONIC2, "GM 00001051-01", 3}, {titles::SONIC2, "GM 00004049-01", 4},
      {titles::SONIC3, "GM MK-1079 ", 5},    {titles::SK, "GM MK-1563 ", 6},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.game);
    ScriptedPrompt prompt;
    store.GameType = 0;
    const IdentifyResult result = Identify(Header(c.half, c.serial), prompt);
    EXPECT_EQ(result.status, IdentifyStatus::Identified);
    EXPECT_EQ(store.GameType, c.game);
    EXPECT_TRUE(prompt.messages.empty());
  }
}

TEST_F(IdentifyGameTest, UnknownHeadersAsk)
{
  RomImage lower = Header(titles::SONIC1, "GM 00001009");
  lower.PutText(0x121, "o").PutText(0x151, "o"); // "SoNIC" in both name fields
  constexpr std::string_view EXTRA_BLANK = "SONIC THE                HEDGEHOG               ";
  RomImage mixed(0x200);
  mixed.SetHeader(titles::SONIC1, "GM 00001009");
  mixed.PutText(0x150, titles::SONIC2); // the two name fields differ

  const RomImage CASES[] = {
      lower,
      Header(EXTRA_BLANK, "GM 00001009"),
      mixed,
      Header(titles::SONIC1, "GM 00001051"), // known name, unknown serial
      Header(titles::SONIC2, "GM 00001009"),
      Header(titles::SONIC1, "GM 00001009", 0x180), // serial cannot be read
      Header(titles::SK, "", 0x17F),                // name cannot be read
      RomImage(0),
  };
  for (const RomImage& image : CASES) {
    SCOPED_TRACE(image.Size());
    ScriptedPrompt prompt{{"3"}};
    store.GameType = 6;
    EXPECT_EQ(Identify(image, prompt).status, IdentifyStatus::Identified);
    EXPECT_EQ(store.GameType, 3);
    ASSERT_EQ(prompt.messages.size(), 1u);
  }
}

TEST_F(IdentifyGameTest, PromptTextTitleAndDefault)
{
  ScriptedPrompt prompt{{"1"}};
  Identify(RomImage(0x200), prompt);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0],
            "The program can't find a valide game name. Please, choose the game type:\r"
            "1: Sonic 1\r2: Sonic 1 J Rev 2\r3: Sonic 2\r4: Sonic 2 Beta\r5: Sonic 3\r"
            "6: Sonic K / 3K");
  EXPECT_EQ(prompt.titles[0], "Unrecognized ROM");
  EXPECT_EQ(prompt.defaults[0], "1");
  EXPECT_EQ(store.GameType, 1);
}

TEST_F(IdentifyGameTest, ReplyLoop)
{
  struct Case
  {
    std::vector<std::string> replies;
    int game; // 0: gave up
    std::size_t prompts;
  };
  const Case CASES[] = {
      {{"1"}, 1, 1},
      {{"6.5"}, 6, 1},
      {{"6"}, 6, 1},
      {{"1.5"}, 2, 1},
      {{"2.5"}, 2, 1},
      {{" 4"}, 4, 1},
      {{"4xyz"}, 4, 1},
      {{"0.5"}, 0, 1},
      {{"0"}, 0, 1},
      {{"abc"}, 0, 1},
      {{""}, 0, 1},
      {{"-1"}, 0, 1}, // does not convert: keeps the first prompt's 0
      {{"300"}, 0, 1},
      {{"7", "3"}, 3, 2},
      {{"9", "300", "2"}, 2, 3}, // 300 keeps the previous 9: ask again
      {{"9", "abc"}, 0, 2},      // no number gives 0 at any prompt
      {{"255", "6"}, 6, 2},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.replies.front());
    ScriptedPrompt prompt{c.replies};
    store.GameType = 5;
    const IdentifyResult result = Identify(RomImage(0x200), prompt);
    EXPECT_EQ(prompt.messages.size(), c.prompts);
    if (c.game == 0) {
      EXPECT_EQ(result.status, IdentifyStatus::GaveUp);
      EXPECT_EQ(store.GameType, 5);
    } else {
      EXPECT_EQ(result.status, IdentifyStatus::Identified);
      EXPECT_EQ(store.GameType, c.game);
    }
  }
}

TEST_F(IdentifyGameTest, ImageIsClosedOnEveryWayOut)
{
  const int before = OpenDescriptorCount();
  for (const char* reply : {"", "3"}) {
    ScriptedPrompt prompt{{reply}};
    Identify(RomImage(0x200), prompt);
    EXPECT_EQ(OpenDescriptorCount(), before);
  }
  ScriptedPrompt none;
  Identify(Header(titles::SK, ""), none);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_F(IdentifyGameTest, UnopenableImageIsReportedWithoutAsking)
{
  ScriptedPrompt prompt{{"1"}};
  store.GameType = 4;
  for (const std::string& path :
       {(m_dir / "missing.bin").string(), m_dir.Path().string(), std::string()}) {
    SCOPED_TRACE(path);
    store.RomPath = path;
    const IdentifyResult result = IdentifyGame(store, prompt.AsPrompt());
    EXPECT_EQ(result.status, IdentifyStatus::CannotOpen);
    EXPECT_FALSE(result.error.empty());
  }
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(store.GameType, 4);
}

} // namespace
