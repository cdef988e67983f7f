// The built qvpal on synthetic images: exit statuses, messages and the image's bytes after.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "level/level_picture.h"
#include "model/color_codec.h"
#include "model/palette_store.h"
#include "rom/palette_loader.h"
#include "rom/palette_writer.h"
#include "rom/rom_file.h"
#include "tests/cli/qvpal_process.h"
#include "tests/support/game_images.h"
#include "tests/support/level_images.h"
#include "tests/support/recording_list.h"
#include "tests/support/rom_image.h"
#include "tests/support/sonic2_images.h"
#include "tests/support/sprite_images.h"
#include "tests/support/temp_dir.h"

#ifdef QVP_READ_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int GAME = 6;
constexpr std::uint32_t SHARED_ADDRESS = 0xA893C;  // entries 1, 7, 8, 9, 10; 4 lines
constexpr std::uint32_t ENTRY12_ADDRESS = 0xA8BDC; // 3 lines

std::string Hex(std::uint32_t value, int digits)
{
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

class QvpalTest : public ::testing::Test
{
protected:
  QvpalTest()
  {
    fs::create_directories(labels);
    WriteTextFile(labels / "S3K.DAT", LabelFileText(66));
    WriteTextFile(labels / "S1.DAT", LabelFileText(20));
    original.WriteTo(image);
  }

  // qvpal with the test's label folder first.
  QvpalRun Run(std::vector<std::string> args, const std::string& input = {})
  {
    if (!args.empty() && !args[0].starts_with("-")) {
      args.push_back("--labels");
      args.push_back(labels.string());
    }
    return RunQvpal(args, input);
  }

  std::vector<std::uint8_t> ImageBytes() const { return ReadFileBytes(image); }

  // A GIMP palette whose color i has the levels `levels(i)`, written at 32 * level.
  template <typename Levels>
  fs::path WriteGpl(const std::string& name, std::size_t colors, Levels levels)
  {
    std::string text = "GIMP Palette\nName: test\n#\n";
    for (std::size_t i = 0; i < colors; ++i) {
      const PaletteColor c = levels(i);
      text += std::to_string(32 * c.Red) + " " + std::to_string(32 * c.Green) + " " +
              std::to_string(32 * c.Blue) + "\tcolor\n";
    }
    WriteTextFile(dir / name, text);
    return dir / name;
  }

  TempDir dir;
  fs::path labels = dir / "labels";
  fs::path image = dir / "S&K.BIN";
  RomImage original = BuildGameImage(GAME);
};

// Levels no pattern word of the builder decodes to at the same place.
PaletteColor NewLevels(std::size_t i)
{
  return {static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>((i / 8) % 8),
          static_cast<std::uint8_t>((i + 3) % 8)};
}

// The word at `offset` decodes to `levels`.
void ExpectLevelsAt(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                    const PaletteColor& levels)
{
  EXPECT_EQ(DecodeColorWord(bytes[offset], bytes[offset + 1]), levels)
      << Hex(static_cast<std::uint32_t>(offset), 6);
}

TEST_F(QvpalTest, ImportIntoASharedEntryChangesTheSharedWordsAndNothingElse)
{
  const fs::path gpl = WriteGpl("new.gpl", 64, NewLevels);
  const QvpalRun run = Run({"import", image.string(), "--entry", "7", gpl.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("also those of entries 1, 8, 9, 10"), std::string::npos) << run.out;

  const std::vector<std::uint8_t> after = ImageBytes();
  ASSERT_EQ(after.size(), original.Size());
  std::size_t changed_words = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    const std::size_t at = SHARED_ADDRESS + 2 * i;
    ExpectLevelsAt(after, at, NewLevels(i));
    const PaletteColor before = DecodeColorWord(original.Bytes()[at], original.Bytes()[at + 1]);
    if (before == NewLevels(i)) {
      EXPECT_EQ(after[at], original.Bytes()[at]); // an unchanged color keeps its word
      EXPECT_EQ(after[at + 1], original.Bytes()[at + 1]);
    } else {
      const ColorWord word = EncodeColorWord(NewLevels(i));
      EXPECT_EQ((ColorWord{after[at], after[at + 1]}), word);
      ++changed_words;
    }
  }
  EXPECT_NE(run.out.find(std::to_string(changed_words) + " color words changed"), std::string::npos)
      << run.out;
  // Every other byte is as it was, but for the header checksum, which stays valid.
  for (std::size_t at = 0; at < after.size(); ++at) {
    const bool palette = at >= SHARED_ADDRESS && at < SHARED_ADDRESS + 128;
    if (!palette && at != 0x18E && at != 0x18F) {
      ASSERT_EQ(after[at], original.Bytes()[at]) << Hex(static_cast<std::uint32_t>(at), 6);
    }
  }
  RomImage saved(0);
  saved.Bytes() = after;
  EXPECT_EQ(saved.ComputeChecksum(), std::uint16_t(after[0x18E] << 8 | after[0x18F]));

  // Every entry of the group now exports the imported colors.
  const QvpalRun one = Run({"export", image.string(), "--entry", "1", "--format", "gpl"});
  const QvpalRun seven = Run({"export", image.string(), "--entry", "7", "--format", "gpl"});
  EXPECT_EQ(one.out.substr(one.out.find("#\n")), seven.out.substr(seven.out.find("#\n")));
}

TEST_F(QvpalTest, AnUnknownHeaderIsRefusedWithoutGameAndReadWithIt)
{
  original.SetHeader("MY SONIC HACK", "GM 12345678").UpdateChecksum().WriteTo(image);
  const fs::path gpl = WriteGpl("new.gpl", 16, NewLevels);
  const std::vector<std::vector<std::string>> commands = {
      {"list", image.string()},
      {"check", image.string()},
      {"export", image.string(), "--entry", "2"},
      {"import", image.string(), "--entry", "2", gpl.string()},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    const QvpalRun refused = Run(command);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("names none of the six games; give the game with --game N"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ImageBytes(), original.Bytes());

    std::vector<std::string> with_game = command;
    with_game.insert(with_game.end(), {"--game", "6"});
    const QvpalRun accepted = Run(with_game);
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(accepted.err, "");
  }
  // Only the import wrote, and it wrote entry 2's line.
  const std::vector<std::uint8_t> after = ImageBytes();
  for (std::size_t i = 0; i < 16; ++i)
    ExpectLevelsAt(after, 0xA89BC + 2 * i, NewLevels(i));
  const QvpalRun check = Run({"check", image.string(), "--game", "6"});
  EXPECT_NE(check.out.find("given with --game"), std::string::npos) << check.out;
}

TEST_F(QvpalTest, DryRunPrintsTheWordsThatWouldChangeAndWritesNothing)
{
  const fs::path gpl = WriteGpl("new.gpl", 48, NewLevels);
  const QvpalRun run = Run({"import", image.string(), "--entry", "12", gpl.string(), "--dry-run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ImageBytes(), original.Bytes());

  std::set<std::string> expected;
  for (std::size_t i = 0; i < 48; ++i) {
    const std::size_t at = ENTRY12_ADDRESS + 2 * i;
    const std::uint8_t first = original.Bytes()[at];
    const std::uint8_t second = original.Bytes()[at + 1];
    if (DecodeColorWord(first, second) == NewLevels(i))
      continue;
    const ColorWord word = EncodeColorWord(NewLevels(i));
    expected.insert("entry 12 line " + std::to_string(1 + i / 16) + " color " +
                    std::to_string(i % 16) + " at " + Hex(static_cast<std::uint32_t>(at), 6) +
                    ": " + Hex(std::uint32_t(first << 8 | second), 4) + " -> " +
                    Hex(std::uint32_t(word.First << 8 | word.Second), 4));
  }
  std::set<std::string> printed;
  std::string last;
  for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    last = run.out.substr(start, end - start);
    if (last.starts_with("entry 12 line"))
      printed.insert(last);
  }
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(last, "entry 12 \"Palette 12\": " + std::to_string(expected.size()) +
                      " color words would change; dry run, nothing written");
}

TEST_F(QvpalTest, DiffAfterAnImportListsExactlyTheImportedColors)
{
  const fs::path build_b = dir / "build-b.bin";
  original.WriteTo(build_b);
  // Three colors of the shared palette and two of entry 12 change in build B.
  struct Change
  {
    std::size_t entry, first_entry, line, color;
    std::uint32_t address;
  };
  const Change changes[] = {{7, 1, 1, 0, SHARED_ADDRESS},
                            {7, 1, 2, 5, SHARED_ADDRESS},
                            {7, 1, 4, 15, SHARED_ADDRESS},
                            {12, 12, 1, 3, ENTRY12_ADDRESS},
                            {12, 12, 3, 9, ENTRY12_ADDRESS}};
  std::set<std::string> expected_text;
  std::set<std::string> expected_json;
  for (const Change& change : changes) {
    const std::size_t lines = change.entry == 7 ? 4 : 3;
    const std::size_t index = 16 * (change.line - 1) + change.color;
    const std::uint32_t at = change.address + static_cast<std::uint32_t>(2 * index);
    const ColorWord old_word{original.Bytes()[at], original.Bytes()[at + 1]};
    PaletteColor color = DecodeColorWord(old_word.First, old_word.Second);
    color.Red = static_cast<std::uint8_t>((color.Red + 1) % 8);
    // Import the entry's own colors with the one color changed.
    const std::vector<std::uint8_t> current = ReadFileBytes(build_b);
    const fs::path gpl = WriteGpl("change.gpl", 16 * lines, [&](std::size_t i) {
      const std::size_t w = change.address + 2 * i;
      return i == index ? color : DecodeColorWord(current[w], current[w + 1]);
    });
    const QvpalRun run =
        Run({"import", build_b.string(), "--entry", std::to_string(change.entry), gpl.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const ColorWord new_word = EncodeColorWord(color);
    const std::uint32_t old_value = std::uint32_t(old_word.First << 8 | old_word.Second);
    const std::uint32_t new_value = std::uint32_t(new_word.First << 8 | new_word.Second);
    // A shared color is listed once, under the group's first entry, naming the others.
    const bool shared = change.entry == 7;
    std::string also_json;
    for (const int other : {7, 8, 9, 10}) {
      also_json += std::string(also_json.empty() ? "" : ", ") +
                   "{\"entry\": " + std::to_string(other) +
                   ", \"line\": " + std::to_string(change.line) +
                   ", \"color\": " + std::to_string(change.color) + "}";
    }
    expected_text.insert("entry " + std::to_string(change.first_entry) + " \"Palette " +
                         std::to_string(change.first_entry) + "\" line " +
                         std::to_string(change.line) + " color " + std::to_string(change.color) +
                         " at " + Hex(at, 6) + ": " + Hex(old_value, 4) + " -> " +
                         Hex(new_value, 4) + (shared ? " (also entries 7, 8, 9, 10)" : ""));
    expected_json.insert(
        "{\"entry\": " + std::to_string(change.first_entry) + ", \"name\": \"Palette " +
        std::to_string(change.first_entry) + "\", \"line\": " + std::to_string(change.line) +
        ", \"color\": " + std::to_string(change.color) + ", \"address\": " + std::to_string(at) +
        ", \"old\": " + std::to_string(old_value) + ", \"new\": " + std::to_string(new_value) +
        (shared ? ", \"also\": [" + also_json + "]" : "") + "}");
  }

  const QvpalRun text = Run({"diff", image.string(), build_b.string()});
  EXPECT_EQ(text.status, 1) << text.err;
  std::set<std::string> listed;
  for (std::size_t start = 0, end; (end = text.out.find('\n', start)) != std::string::npos;
       start = end + 1)
    listed.insert(text.out.substr(start, end - start));
  EXPECT_EQ(listed, expected_text);

  const QvpalRun json = Run({"diff", image.string(), build_b.string(), "--json"});
  EXPECT_EQ(json.status, 1) << json.err;
  EXPECT_TRUE(json.out.starts_with("{\"game\": 6, \"differences\": [")) << json.out;
  std::size_t records = 0;
  for (std::size_t at = 0; (at = json.out.find("\"name\": ", at)) != std::string::npos; ++at)
    ++records;
  EXPECT_EQ(records, expected_json.size());
  for (const std::string& record : expected_json)
    EXPECT_NE(json.out.find(record), std::string::npos) << record << "\n" << json.out;

  const QvpalRun same = Run({"diff", image.string(), image.string()});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
}

TEST_F(QvpalTest, ExportThenImportChangesNoByteInEveryFormat)
{
  // Entry 3 overlaps entry 4 from another address; entry 7 shares; the builder's words
  // include bits that carry no color, which a needless rewrite would clear.
  for (const char* format : {"text", "bin", "gpl", "pal", "act"}) {
    for (const char* entry : {"3", "4", "7", "12"}) {
      SCOPED_TRACE(std::string(format) + ", entry " + entry);
      const fs::path file = dir / (std::string("palette.") + format);
      const QvpalRun exported = Run(
          {"export", image.string(), "--entry", entry, "--format", format, "--out", file.string()});
      ASSERT_EQ(exported.status, 0) << exported.err;
      const QvpalRun imported =
          Run({"import", image.string(), "--entry", entry, file.string(), "--format", format});
      ASSERT_EQ(imported.status, 0) << imported.err;
      EXPECT_NE(imported.out.find(": 0 color words changed"), std::string::npos) << imported.out;
      ASSERT_EQ(ImageBytes(), original.Bytes());
    }
  }
  // Standard output and standard input carry the clipboard text the same way.
  const QvpalRun text = Run({"export", image.string(), "--entry", "5"});
  ASSERT_EQ(text.status, 0);
  EXPECT_EQ(text.out.size(), 198u);
  EXPECT_TRUE(text.out.starts_with("QVTP_"));
  const QvpalRun back =
      Run({"import", image.string(), "--entry", "5", "-", "--format", "text"}, text.out);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(ImageBytes(), original.Bytes());
}

TEST_F(QvpalTest, ExportAllWritesOneNamedFilePerEntry)
{
  const fs::path out = dir / "palettes" / "sk";
  const QvpalRun run =
      Run({"export", image.string(), "--all", "--format", "gpl", "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> names;
  for (const fs::directory_entry& file : fs::directory_iterator(out))
    names.insert(file.path().filename().string());
  EXPECT_EQ(names.size(), 66u);
  EXPECT_TRUE(names.count("01-Palette-1.gpl"));
  EXPECT_TRUE(names.count("66-Palette-66.gpl"));
  const std::vector<std::uint8_t> first = ReadFileBytes(out / "07-Palette-7.gpl");
  EXPECT_TRUE(
      std::string(first.begin(), first.end()).starts_with("GIMP Palette\nName: Palette 7\n"));

  const QvpalRun png = Run({"export", image.string(), "--entry", "2", "--out",
                            (dir / "two.png").string(), "--cell", "4"});
  ASSERT_EQ(png.status, 0) << png.err;
  const std::vector<std::uint8_t> sheet = ReadFileBytes(dir / "two.png");
  EXPECT_TRUE(std::string(sheet.begin(), sheet.end()).starts_with("\x89PNG\r\n"));
}

TEST_F(QvpalTest, ListAndCheckDescribeTheImage)
{
  const QvpalRun json = Run({"list", image.string(), "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.starts_with("{\"game\": 6, \"game_name\": \"Sonic K / 3K\", \"entries\": ["))
      << json.out;
  EXPECT_NE(json.out.find("{\"entry\": 7, \"name\": \"Palette 7\", \"address\": 690492, "
                          "\"lines\": 4, \"slot\": 10, \"captions\": [\"Palette 7 line 1\", "
                          "\"Palette 7 line 2\", \"Palette 7 line 3\", \"Palette 7 line 4\"]}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"entry\": 66,"), std::string::npos);

  const QvpalRun list = Run({"list", image.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("  7  0x0A893C  4 lines  Palette 7\n"
                          "     shares its colors with 1, 8, 9, 10\n"),
            std::string::npos)
      << list.out;

  const QvpalRun check = Run({"check", image.string()});
  ASSERT_EQ(check.status, 0) << check.err;
  const std::uint16_t sum = original.ComputeChecksum();
  EXPECT_NE(check.out.find("game: 6 (Sonic K / 3K), recognised from the header"),
            std::string::npos);
  EXPECT_NE(check.out.find("palette table: 66 rows at 0xA872C, 66 of them point at a palette"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("checksum: stored " + Hex(sum, 4) + ", summed " + Hex(sum, 4)),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(", valid\n"), std::string::npos);
}

TEST_F(QvpalTest, UsageErrorsExitWith2AndFailuresWith1)
{
  const std::string img = image.string();
  WriteTextFile(dir / "bad.gpl", "GIMP Palette\n0 0 0 first\n0 0 zero\n");
  RomImage sonic1 = BuildGameImage(1);
  sonic1.WriteTo(dir / "s1.bin");
  // An image cut short before its palette table: the message says so, and blames no release.
  RomImage cut = original;
  cut.Bytes().resize(0x1000);
  cut.WriteTo(dir / "cut.bin");
  struct Case
  {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{}, 2, "Usage: qvpal COMMAND"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{"list"}, 2, "qvpal list: give one IMAGE"},
      {{"list", img, "--entry", "3"}, 2, "unknown option --entry"},
      {{"list", img, "--game", "7"}, 2, "--game takes a game number 1 to 6"},
      {{"export", img}, 2, "give either --entry K or --all"},
      {{"export", img, "--entry", "67"}, 2, "no entry 67: game 6 has entries 1 to 66"},
      {{"export", img, "--all", "--format", "gpl"}, 2, "--all needs --format F and --out DIR"},
      {{"export", img, "--entry", "1", "--out", "x.jpg"}, 2, "cannot tell the format"},
      {{"import", img, "--entry", "1", "x.png"}, 2, "png is written only"},
      {{"import", img, "--entry", "1", "x.gpl", "--scale", "40"}, 2, "--scale takes 32, 36"},
      {{"import", img, "--entry", "1", (dir / "missing.gpl").string()},
       1,
       "missing.gpl: cannot open it"},
      {{"import", img, "--entry", "1", (dir / "bad.gpl").string()},
       1,
       "bad.gpl: line 3: expected 3 numbers 0 to 255, found \"zero\""},
      {{"list", (dir / "nothing.bin").string()}, 1, "nothing.bin: cannot open it"},
      {{"export", img, "--entry", "1", "--out", img}, 1, "that is the image itself"},
      {{"diff", img, (dir / "s1.bin").string()}, 2, "is game 1 (Sonic 1)"},
      {{"diff", img, (dir / "nothing.bin").string()}, 2, "cannot open it"},
      {{"list", (dir / "cut.bin").string()},
       1,
       "cut.bin: the file ends at 0x1000, before the end of the palette table of game 6 (66 "
       "rows at 0xA872C to 0xA893C): the image is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const QvpalRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(ImageBytes(), original.Bytes());
}

// export --all never writes over the image, whatever name leads to it: a generated name that
// is the image itself, a symbolic link to it or a second hard link of it.
TEST_F(QvpalTest, ExportAllNeverWritesOverTheImage)
{
  const fs::path out = dir / "out";
  const fs::path generated = out / "01-Palette-1.bin";
  const struct
  {
    std::string_view name;
    bool (*place)(const fs::path& rom, const fs::path& generated);
  } CASES[] = {
      {"the image under the generated name",
       [](const fs::path& rom, const fs::path& name) {
         fs::rename(rom, name);
         return true;
       }},
      {"a symbolic link to the image",
       [](const fs::path& rom, const fs::path& name) {
         std::error_code ec;
         fs::create_symlink(rom, name, ec);
         return !ec;
       }},
      {"a hard link of the image",
       [](const fs::path& rom, const fs::path& name) {
         std::error_code ec;
         fs::create_hard_link(rom, name, ec);
         return !ec;
       }},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out);
    fs::create_directories(out);
    original.WriteTo(image);
    if (!c.place(image, generated)) {
      std::printf("[ SKIPPED  ] %s: cannot be made here\n", std::string(c.name).c_str());
      continue;
    }
    const fs::path img = fs::exists(image) ? image : generated;
    const QvpalRun run =
        Run({"export", img.string(), "--all", "--format", "bin", "--out", out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("01-Palette-1.bin: that is the image itself"), std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes(img), original.Bytes());
    fs::remove(generated);
  }
}

// A palette file is read up to 1 MiB and no further; a device is no palette file.
TEST_F(QvpalTest, PaletteInputIsBounded)
{
  const std::string img = image.string();
  WriteTextFile(dir / "huge.bin", std::string((2u << 20), '\0'));
  const std::string just_over((1u << 20) + 1, '\0');
  const struct
  {
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } CASES[] = {
      {{"import", img, "--entry", "2", "--format", "bin", "/dev/zero"}, "", "is a device"},
      {{"import", img, "--entry", "2", "--format", "bin", (dir / "huge.bin").string()},
       "",
       "longer than 1048576 bytes (1 MiB)"},
      {{"import", img, "--entry", "2", "--format", "bin", "-"},
       just_over,
       "longer than 1048576 bytes (1 MiB)"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.message);
    // A Windows qvpal under a launcher sees no /dev.
    if (c.args.back() == "/dev/zero" &&
        (std::getenv("QVPAL_LAUNCHER") != nullptr || !fs::exists("/dev/zero")))
      continue;
    const QvpalRun run = Run(c.args, c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(ImageBytes(), original.Bytes());
}

// A label file with control characters and a quote left open: list shows the characters
// escaped and warns with the file and the line where the fields stop lining up.
TEST_F(QvpalTest, LabelFileFaultsAreEscapedAndWarnedAbout)
{
  std::string text = LabelFileText(66);
  text.replace(text.find("\"Palette 2\""), 11, "\"Pal\x1b[2Jette\a 2\"");
  // A right-to-left override: what follows it shows reversed ("3 etteP" and so on).
  text.replace(text.find("\"Palette 3\""), 11,
               "\"Pal\xE2\x80\xAE"
               "ette 3\"");
  text.erase(text.find("\"Palette 5\"") + 10, 1); // line 5's name loses its closing quote
  WriteTextFile(labels / "S3K.DAT", text);

  const QvpalRun list = Run({"list", image.string()});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Pal\\x1b[2Jette\\x07 2\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("Pal\\u202eette 3\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(list.out.find('\a'), std::string::npos);
  EXPECT_EQ(list.out.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_NE(list.err.find("S3K.DAT, line 5: "), std::string::npos) << list.err;

  const QvpalRun json = Run({"list", image.string(), "--json"});
  EXPECT_NE(json.out.find("\"Pal\\u001b[2Jette\\u0007 2\""), std::string::npos);
  EXPECT_NE(json.out.find("\"Pal\\u202eette 3\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\xE2\x80\xAE"), std::string::npos);
  EXPECT_NE(json.err.find("S3K.DAT, line 5: "), std::string::npos) << json.err;

  // An import names the entry on standard output, escaped the same way.
  const fs::path gpl = WriteGpl("new.gpl", 64, NewLevels);
  const QvpalRun import =
      Run({"import", image.string(), "--entry", "3", gpl.string(), "--dry-run"});
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_NE(import.out.find("entry 3 \"Pal\\u202eette 3\""), std::string::npos) << import.out;
}

// Sonic 2's releases 00 and 02 keep the palette table elsewhere than 01: check names the
// place it read.
TEST_F(QvpalTest, CheckNamesTheTableItRead)
{
  const struct
  {
    std::string_view release;
    std::string_view table;
  } CASES[] = {{"00", "0x2776"}, {"01", "0x2782"}, {"02", "0x2778"}};
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.release);
    RomImage sonic2 = BuildGameImage(3);
    sonic2.PutText(0x18C, c.release);
    sonic2.WriteTo(dir / "s2.bin");
    const QvpalRun check = Run({"check", (dir / "s2.bin").string()});
    const std::string said = check.out + check.err;
    EXPECT_NE(said.find("rows at " + std::string(c.table)), std::string::npos) << said;
    if (c.table != "0x2782") {
      EXPECT_EQ(said.find("0x2782"), std::string::npos) << said;
    }
  }
}

// A save stopped part-way (here one killed in the middle of its third write) is undone by
// the next qvpal run on the image, which says so on standard error and then works on the
// image as it was before that save.
TEST_F(QvpalTest, ASaveStoppedPartWayIsUndoneByTheNextRun)
{
  // The journal names the image by this system's path for it; a Windows qvpal under Wine
  // knows it by another (its journals are tested by the Windows build of the core's tests).
  if (std::getenv("QVPAL_LAUNCHER") != nullptr)
    GTEST_SKIP() << "the journal of a save by this process names a path qvpal.exe does not see";
  struct Killed
  {};
  PaletteStore store;
  InitTables(store);
  store.RomPath = image.string();
  RecordingList list;
  ASSERT_EQ(LoadRom(store, {}, list, labels).status, LoadStatus::Loaded);
  for (std::size_t k = 1; k <= 20; ++k)
    store.Slots[k][1][0] = {7, 0, 7};
  int calls = 0;
  const ImageWriter killed_third = [&](RomFile& file, std::uint64_t offset,
                                       std::span<const std::uint8_t> bytes, std::string* error) {
    if (++calls == 3)
      throw Killed{};
    return file.WriteAt(offset, bytes, error);
  };
  EXPECT_THROW(SaveRom(store, killed_third), Killed);
  ASSERT_NE(ImageBytes(), original.Bytes());

  const QvpalRun check = Run({"check", image.string()});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.err.find("S&K.BIN: The last save of this image did not finish"),
            std::string::npos)
      << check.err;
  EXPECT_NE(check.out.find(", valid\n"), std::string::npos) << check.out;
  EXPECT_EQ(ImageBytes(), original.Bytes());
  EXPECT_FALSE(fs::exists(image.string() + ".qvp-journal"));
}

TEST_F(QvpalTest, HelpExplainsEveryCommand)
{
  const QvpalRun help = RunQvpal({"--help"});
  ASSERT_EQ(help.status, 0);
  for (const char* command : {"list", "export", "import", "diff", "check", "render"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(help.out.find(std::string("  ") + command + " IMAGE"), std::string::npos);
    const QvpalRun own = RunQvpal({command, "--help"});
    EXPECT_EQ(own.status, 0);
    EXPECT_TRUE(own.out.starts_with(std::string("Usage: qvpal ") + command)) << own.out;
  }
}

// Two imports into one entry at the same moment, both started while a third program holds the
// image's lock (where its lock is theirs): each loads, changes and saves in one step under the
// lock, so the second starts from what the first wrote, and the entry ends as exactly one of the
// two palettes. The palettes would mix were either import to work from what it read before the
// other wrote: A changes the even colors only, B the odd ones.
TEST_F(QvpalTest, ConcurrentImportsIntoOneEntryLandOneAfterTheOther)
{
  // A Windows qvpal under Wine takes Windows locks, which this process's lock does not meet:
  // there the two imports only start together.
  const bool hold = std::getenv("QVPAL_LAUNCHER") == nullptr;
  constexpr std::size_t COLORS = 48; // entry 12: 3 lines
  const auto original_levels = [&](std::size_t i) {
    const std::size_t at = ENTRY12_ADDRESS + 2 * i;
    return DecodeColorWord(original.Bytes()[at], original.Bytes()[at + 1]);
  };
  const auto changed = [&](std::size_t i) {
    const PaletteColor old = original_levels(i);
    return PaletteColor{static_cast<std::uint8_t>((old.Red + 1) % 8), old.Green,
                        static_cast<std::uint8_t>((old.Blue + 5) % 8)};
  };
  const auto a = [&](std::size_t i) { return i % 2 == 0 ? changed(i) : original_levels(i); };
  const auto b = [&](std::size_t i) { return i % 2 == 1 ? changed(i) : original_levels(i); };
  const fs::path gpl_a = WriteGpl("a.gpl", COLORS, a);
  const fs::path gpl_b = WriteGpl("b.gpl", COLORS, b);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    original.WriteTo(image);
    std::optional<RomFile> holder;
    if (hold) {
      holder = RomFile::Open(image, RomFile::Mode::ReadWrite);
      ASSERT_TRUE(holder);
      ASSERT_EQ(holder->LockExclusive(std::chrono::milliseconds(0)), RomFile::LockResult::Locked);
    }
    QvpalRun run_a;
    QvpalRun run_b;
    std::thread first([&] {
      run_a = Run({"import", image.string(), "--entry", "12", gpl_a.string()});
    });
    std::thread second([&] {
      run_b = Run({"import", image.string(), "--entry", "12", gpl_b.string()});
    });
    if (hold) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      holder.reset();
    }
    first.join();
    second.join();
    for (const QvpalRun* run : {&run_a, &run_b}) {
      EXPECT_EQ(run->status, 0) << run->err;
      EXPECT_NE(run->out.find("; saved\n"), std::string::npos) << run->out;
    }
    const std::vector<std::uint8_t> after = ImageBytes();
    bool is_a = true;
    bool is_b = true;
    for (std::size_t i = 0; i < COLORS; ++i) {
      const PaletteColor now =
          DecodeColorWord(after[ENTRY12_ADDRESS + 2 * i], after[ENTRY12_ADDRESS + 2 * i + 1]);
      is_a = is_a && now == a(i);
      is_b = is_b && now == b(i);
    }
    EXPECT_TRUE(is_a || is_b) << "the entry holds a mix of both palettes";
    RomImage saved(0);
    saved.Bytes() = after;
    EXPECT_EQ(saved.ComputeChecksum(), std::uint16_t(after[0x18E] << 8 | after[0x18F]));
    EXPECT_FALSE(fs::exists(image.string() + ".qvp-journal"));
  }
}

// A named pipe given as the palette file is refused at once, not waited on for a writer.
TEST_F(QvpalTest, APipeAsThePaletteFileIsRefusedWithoutWaiting)
{
  if (std::getenv("QVPAL_LAUNCHER") != nullptr)
    GTEST_SKIP() << "a Windows qvpal sees no POSIX named pipe";
  const fs::path pipe = dir / "palette.gpl";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Should qvpal wait on the pipe after all, a writer comes after a while and closes it at
  // once, so that the test ends with a failure instead of waiting for ever.
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 0; i < 100 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (!done) {
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0)
        ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const QvpalRun run = Run({"import", image.string(), "--entry", "2", pipe.string()});
  done = true;
  writer.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("palette.gpl: it is a named pipe, not a palette file"), std::string::npos)
      << run.err;
  EXPECT_EQ(ImageBytes(), original.Bytes());
}

// ---- render ----

class QvpalRenderTest : public QvpalTest
{
protected:
  QvpalRenderTest()
  {
    WriteTextFile(labels / "S2.DAT", LabelFileText(40));
    const std::vector<std::uint8_t> bytes = SyntheticLevelImage(3);
    RomImage level(bytes.size());
    level.Bytes() = bytes;
    level.WriteTo(sonic2);
    const std::vector<std::uint8_t> alone = SyntheticLevelImage(6, {1, false, false});
    RomImage sk(alone.size());
    sk.Bytes() = alone;
    sk.WriteTo(sk_alone);
  }

  fs::path sonic2 = dir / "sonic2.bin";
  fs::path sk_alone = dir / "sk.bin";
};

#ifdef QVP_READ_PNG
// The PNG's pixels as 0xFFRRGGBB, with its size.
std::vector<std::uint32_t> ReadPng(const fs::path& path, int& width, int& height)
{
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 3);
  std::vector<std::uint32_t> argb;
  if (pixels == nullptr)
    return argb;
  for (int i = 0; i < width * height; ++i)
    argb.push_back(0xFF000000u | std::uint32_t{pixels[3 * i]} << 16 |
                   std::uint32_t{pixels[3 * i + 1]} << 8 | pixels[3 * i + 2]);
  stbi_image_free(pixels);
  return argb;
}
#endif

TEST_F(QvpalRenderTest, DrawsTheStartViewAndTheWholeActInTheImagesColors)
{
  const fs::path start = dir / "start.png";
  const QvpalRun run = Run({"render", sonic2.string(), "--entry", "12", "--out", start.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
#ifdef QVP_READ_PNG
  // The same act drawn in-process: its start view and its colors.
  const std::vector<std::uint8_t> bytes = ReadFileBytes(sonic2);
  const PaletteStore store = SyntheticLevelStore(3, bytes.size());
  const EntryView act = ViewsOfEntry(store, 12, nullptr).at(0);
  const SceneResult opened = OpenView(bytes, store, act);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const LevelScene& scene = *opened.Scene;
  const ViewColors colors = ColorsOfLines(store, act.Lines);
  const auto view = [&scene](std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                             PlaneView planes) {
    std::vector<std::uint8_t> values(std::size_t{w} * h);
    scene.ComposeView(x, y, w, h, {planes, true}, values, w);
    return values;
  };
  const std::vector<std::uint8_t> start_view =
      view(scene.StartX(), scene.StartY(), 320, 224, PlaneView::Both);
  int width = 0;
  int height = 0;
  const std::vector<std::uint32_t> pixels = ReadPng(start, width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 224);
  for (std::size_t i = 0; i < start_view.size(); ++i)
    ASSERT_EQ(pixels[i], colors[start_view[i]]) << i % 320 << "," << i / 320;

  // The whole act, written a band at a time: every pixel, each a 2 x 2 square.
  const fs::path whole = dir / "whole.png";
  const QvpalRun big = Run({"render", sonic2.string(), "--entry", "12", "--view", "whole",
                            "--plane", "bg", "--scale", "2", "--out", whole.string()});
  ASSERT_EQ(big.status, 0) << big.err;
  const std::vector<std::uint32_t> scaled = ReadPng(whole, width, height);
  ASSERT_EQ(width, int(scene.Width() * 2));
  ASSERT_EQ(height, int(scene.Height() * 2));
  const std::vector<std::uint8_t> background =
      view(0, 0, scene.Width(), scene.Height(), PlaneView::Background);
  int wrong = 0;
  for (std::size_t y = 0; y < std::size_t(height); ++y)
    for (std::size_t x = 0; x < std::size_t(width); ++x)
      wrong +=
          scaled[y * std::size_t(width) + x] != colors[background[y / 2 * scene.Width() + x / 2]]
              ? 1
              : 0;
  EXPECT_EQ(wrong, 0);
#endif
}

TEST_F(QvpalRenderTest, UsageCountsEachCellPerPlane)
{
  const QvpalRun text = Run({"render", sonic2.string(), "--entry", "5", "--usage"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("entry 5, Emerald Hill Zone act 1: 736 x 384 pixels"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("never shown (line.color): "), std::string::npos);
  const QvpalRun json =
      Run({"render", sonic2.string(), "--entry", "5", "--act", "2", "--usage", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.starts_with("{\"entry\": 5, \"act\": \"Emerald Hill Zone act 2\""))
      << json.out;
  EXPECT_NE(json.out.find("{\"cell\": 63, \"line\": 4, \"color\": 15, \"entry\": 5, "
                          "\"entry_line\": 3, \"foreground\": "),
            std::string::npos);
}

TEST_F(QvpalRenderTest, SpritesDrawByDefaultAndUsageCountsThemAndListsTheUnknownObjects)
{
  const fs::path sonic1 = dir / "sonic1.bin";
  const std::vector<std::uint8_t> bytes = Sonic1SpriteImage(1);
  RomImage image_file(bytes.size());
  image_file.Bytes() = bytes;
  image_file.WriteTo(sonic1);
  const std::string img = sonic1.string();

  // The text table has a sprites column, and the objects close it.
  const QvpalRun text = Run({"render", img, "--entry", "5", "--usage"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("line color  from           foreground  background     sprites\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("characters: Sonic\nobjects of the layout: 7, 5 drawn, 1 showing "
                          "nothing at rest, 1 not known\nnot known, so not drawn (id at x,y): 7F "
                          "at 768,320\n"),
            std::string::npos)
      << text.out;
  const QvpalRun json = Run({"render", img, "--entry", "5", "--usage", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"sprites\": true"), std::string::npos);
  EXPECT_NE(json.out.find("\"not_known\": [\n  {\"id\": 127, \"subtype\": 5, \"x\": 768, "
                          "\"y\": 320}]"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("{\"id\": 37, \"name\": \"rings\", \"drawn\": 1, \"hidden\": 0, "
                          "\"unknown\": 0}"),
            std::string::npos);
  // The counts are the scene's: sprites apart from the planes.
  const PaletteStore store = SyntheticLevelStore(1, bytes.size());
  const EntryView act = ViewsOfEntry(store, 5, nullptr).at(0);
  const SceneResult opened = OpenView(bytes, store, act);
  ASSERT_NE(opened.Scene, nullptr) << opened.Error;
  const CellUsage& usage = opened.Scene->CountUsage().at(0);
  std::size_t sprite_cells = 0;
  for (std::size_t cell = 0; cell < 64; ++cell) {
    if (usage.Sprites[cell] == 0)
      continue;
    ++sprite_cells;
    const std::string field = "{\"cell\": " + std::to_string(cell) + ",";
    const std::size_t at = json.out.find(field);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(json.out.find("\"sprites\": " + std::to_string(usage.Sprites[cell]) + "}", at),
              std::string::npos);
  }
  EXPECT_GT(sprite_cells, 10u);
  // Without sprites: no sprite pixel counts, no object is listed.
  const QvpalRun off =
      Run({"render", img, "--entry", "5", "--usage", "--json", "--sprites", "off"});
  ASSERT_EQ(off.status, 0) << off.err;
  EXPECT_NE(off.out.find("\"sprites\": false"), std::string::npos);
  EXPECT_EQ(off.out.find("\"objects\""), std::string::npos);
  EXPECT_EQ(off.out.find("\"sprites\": 1"), std::string::npos);

  // Pictures: with sprites (the default) Sonic shows at the start; without, the planes alone.
  const fs::path on_png = dir / "on.png";
  const fs::path off_png = dir / "off.png";
  ASSERT_EQ(Run({"render", img, "--entry", "5", "--out", on_png.string()}).status, 0);
  ASSERT_EQ(
      Run({"render", img, "--entry", "5", "--sprites", "off", "--out", off_png.string()}).status,
      0);
#ifdef QVP_READ_PNG
  const LevelScene& scene = *opened.Scene;
  const ViewColors colors = ColorsOfLines(store, act.Lines);
  int width = 0;
  int height = 0;
  for (const bool sprites : {true, false}) {
    SCOPED_TRACE(sprites);
    const std::vector<std::uint32_t> pixels = ReadPng(sprites ? on_png : off_png, width, height);
    ASSERT_EQ(width, 320);
    std::vector<std::uint8_t> values(std::size_t{320} * 224);
    scene.ComposeView(scene.StartX(), scene.StartY(), 320, 224, {PlaneView::Both, sprites}, values,
                      320);
    int wrong = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
      wrong += pixels[i] != colors[values[i]] ? 1 : 0;
    EXPECT_EQ(wrong, 0);
  }
  EXPECT_NE(ReadFileBytes(on_png), ReadFileBytes(off_png));
#endif
  const QvpalRun wrong = Run({"render", img, "--entry", "5", "--sprites", "maybe", "--usage"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--sprites takes on or off, not 'maybe'"), std::string::npos);
}

// A label name with an operating-system command (OSC) sequence and a bell reaches standard
// error escaped in every message that names the entry.
TEST_F(QvpalRenderTest, MessagesNamingTheEntryEscapeItsLabel)
{
  std::string text = LabelFileText(40);
  text.replace(text.find("\"Palette 3\""), 11,
               "\"\x1b]0;owned\a\xE2\x80\xAE"
               "Sonic\"");
  WriteTextFile(labels / "S2.DAT", text);
  const QvpalRun run = Run({"render", sonic2.string(), "--entry", "3", "--usage"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Entry 3 (\\x1b]0;owned\\x07\\u202eSonic) is a level select palette"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err.find('\a'), std::string::npos);
  EXPECT_EQ(run.err.find("\xE2\x80\xAE"), std::string::npos);
}

// A screen's usage names the colors the game's code sets and the screen's own backdrop; an act
// with water counts above and below its line apart.
TEST_F(QvpalRenderTest, UsageNamesCodeColorsBackdropsAndWaterBands)
{
  const fs::path screens = dir / "sonic2-screens.bin";
  RomImage built(0);
  built.Bytes() = SyntheticSonic2Image(3);
  built.WriteTo(screens);
  const QvpalRun title = Run({"render", screens.string(), "--entry", "2", "--usage"});
  ASSERT_EQ(title.status, 0) << title.err;
  EXPECT_NE(title.out.find("entry 2, Title screen"), std::string::npos) << title.out;
  EXPECT_NE(title.out.find("1    5      code 0x133EC"), std::string::npos) << title.out;
  EXPECT_NE(title.out.find("2    5      entry 2 line 1"), std::string::npos);
  EXPECT_NE(title.out.find("line 3 color 0 is the backdrop"), std::string::npos);
  const QvpalRun json = Run({"render", screens.string(), "--entry", "2", "--usage", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"entry\": 0, \"entry_line\": 0, \"code\": \"0x1342C\""),
            std::string::npos)
      << json.out;
  const QvpalRun sega = Run({"render", screens.string(), "--entry", "1", "--usage"});
  ASSERT_EQ(sega.status, 0) << sega.err;
  EXPECT_NE(sega.out.find("line 1 color 0 is the backdrop"), std::string::npos) << sega.out;
  const QvpalRun water = Run({"render", screens.string(), "--entry", "23", "--usage"});
  ASSERT_EQ(water.status, 0) << water.err;
  EXPECT_NE(water.out.find("above the water line, rows 0 to 239"), std::string::npos) << water.out;
  EXPECT_NE(water.out.find("below the water line, rows 240 to"), std::string::npos);
  EXPECT_NE(water.out.find("entry 23 line 4"), std::string::npos);
}

TEST_F(QvpalRenderTest, RefusalsExitWith1AndUsageErrorsWith2)
{
  const std::string img = sonic2.string();
  const std::string out = (dir / "x.png").string();
  struct Case
  {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"render", img, "--out", out}, 2, "--entry K is needed"},
      {{"render", img, "--entry", "5"}, 2, "--out FILE.png is needed"},
      {{"render", img, "--entry", "5", "--usage", "--out", out}, 2, "--usage prints counts"},
      {{"render", img, "--entry", "5", "--view", "top", "--out", out}, 2, "--view takes start"},
      {{"render", img, "--entry", "5", "--plane", "sprites", "--out", out}, 2, "--plane takes"},
      {{"render", img, "--entry", "5", "--scale", "5", "--out", out}, 2, "--scale takes 1 to 4"},
      {{"render", img, "--entry", "41", "--usage"}, 2, "no entry 41: game 3 has entries 1 to 40"},
      {{"render", img, "--entry", "3", "--usage"}, 1, "no code of the game loads it"},
      {{"render", img, "--entry", "5", "--act", "3", "--usage"},
       1,
       "entry 5 paints 2 acts: 1 Emerald Hill Zone act 1, 2 Emerald Hill Zone act 2"},
      {{"render", sk_alone.string(), "--entry", "11", "--usage"},
       1,
       "This zone's art is in the Sonic 3 half of a lock-on image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const QvpalRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(out));
}

} // namespace
