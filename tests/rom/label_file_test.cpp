#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "model/palette_store.h"
#include "rom/label_file.h"
#include "tests/support/game_images.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> AllFields(std::string_view text)
{
  std::vector<std::string> fields;
  LabelFieldReader reader(text);
  while (auto field = reader.Next())
    fields.push_back(*field);
  return fields;
}

TEST(LabelFieldReaderTest, SplitsFields)
{
  struct Case
  {
    const char* text;
    std::vector<std::string> fields;
  };
  const Case CASES[] = {
      {"", {}},
      {"a,b,c", {"a", "b", "c"}},
      {"\"Zone, act 1\",b", {"Zone, act 1", "b"}},
      {"Zone, act 1,b", {"Zone", "act 1", "b"}},
      {"  a  ,\t b \t\n", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,\nb", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"\",b", {"", "b"}},
      {"\n\na\n  \n\nb\n", {"a", "b"}},
      {"a\r\nb\r\n\r\nc", {"a", "b", "c"}},
      {"a\rb", {"a", "b"}},
      {"\"x\" ignored ,y", {"x", "y"}},
      {"\"x\"ignored\nz", {"x", "z"}},
      {"\"two\nlines\",z", {"two\nlines", "z"}},
      {"say \"hi\" now,b", {"say \"hi\" now", "b"}},
      {"  \"  kept  \"  ,b", {"  kept  ", "b"}},
      {"\"unclosed, rest\nof file", {"unclosed, rest\nof file"}},
      // Bytes are kept as the file has them, Latin-1 or UTF-8; a leading byte-order mark is
      // skipped.
      {"Caf\xE9,\xA9", {"Caf\xE9", "\xA9"}},
      {"\"Caf\xC3\xA9\",b", {"Caf\xC3\xA9", "b"}},
      {"\xEF\xBB\xBF\"a\",b", {"a", "b"}},
      {"a,\xEF\xBB\xBF", {"a", "\xEF\xBB\xBF"}},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(AllFields(c.text), c.fields);
  }
}

TEST(LabelFieldReaderTest, TextShowsAsUtf8WhenValidElseLatin1)
{
  struct Case
  {
    const char* bytes;
    const char* text;
  };
  const Case CASES[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"Caf\xE9", "Caf\xC3\xA9"},
      {"\xC3", "\xC3\x83"},                         // cut short
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},             // an overlong form
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"}, // a surrogate
      {"\xF0\x9F\x8E\xA8", "\xF0\x9F\x8E\xA8"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LabelTextAsUtf8(c.bytes), c.text);
  }
}

TEST(LabelFieldReaderTest, RecordsAreCountedInFieldsAcrossLines)
{
  EXPECT_EQ(AllFields("a,b,c\nd,e\nf,g,h,i,j\n"),
            (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
}

class ReadLabelFieldsTest : public testing::Test
{
protected:
  TempDir m_dir;
};

TEST_F(ReadLabelFieldsTest, ReadsAtMostTheFieldsAskedFor)
{
  WriteTextFile(m_dir / "S1.DAT", LabelFileText(3));
  const std::vector<std::string> fields = ReadLabelFields(m_dir / "S1.DAT", 10);
  ASSERT_EQ(fields.size(), 10u);
  EXPECT_EQ(fields[0], "Palette 1");
  EXPECT_EQ(fields[4], "Palette 1 line 4");
  EXPECT_EQ(fields[9], "Palette 2 line 4");
}

TEST_F(ReadLabelFieldsTest, ShortOrUnreadableFilesGiveWhatTheyHave)
{
  WriteTextFile(m_dir / "short.DAT", "\"one\",\"two\"\r\n\"three\"");
  EXPECT_EQ(ReadLabelFields(m_dir / "short.DAT", 10),
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(ReadLabelFields(m_dir / "missing.DAT", 10).empty());
  EXPECT_TRUE(ReadLabelFields(m_dir.Path(), 10).empty());
  EXPECT_TRUE(ReadLabelFields(m_dir / "short.DAT", 0).empty());
}

// The shipped label files: exactly EntryCount records each, every name filled in.
TEST(ShippedLabelFilesTest, HoldOneNamedRecordPerPointerTableRow)
{
  const char* source = std::getenv("QVP_LABEL_SOURCE_DIR");
  if (source == nullptr)
    GTEST_SKIP() << "QVP_LABEL_SOURCE_DIR is not set";
  PaletteStore store;
  InitTables(store);
  for (std::size_t game = 1; game < GAME_ROWS; ++game) {
    const GameInfo& info = store.Games[game];
    const std::filesystem::path path = std::filesystem::path(source) / info.LabelFile;
    SCOPED_TRACE(path.string());
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == 0 || ec)
      GTEST_SKIP() << path << " is still empty";
    const std::size_t wanted = 5u * info.EntryCount;
    const std::vector<std::string> fields = ReadLabelFields(path, wanted + 1);
    EXPECT_EQ(fields.size(), wanted) << "records beyond EntryCount, or too few";
    for (std::size_t i = 0; i < fields.size(); i += 5)
      EXPECT_FALSE(fields[i].empty()) << "record " << i / 5 + 1 << " has no name";
  }
}

} // namespace
