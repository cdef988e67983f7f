#include "rom/save_journal.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "model/hex_text.h"
#include "model/palette_store.h"
#include "rom/image_identity.h"
#include "rom/rom_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 8> MAGIC = {'Q', 'V', 'P', 'J', 'R', 'N', 'L', 0};
constexpr std::uint16_t VERSION = 2;
constexpr std::uint16_t VERSION_WITHOUT_IDENTITY = 1;
constexpr std::size_t HEAD_BYTES = 16;
constexpr std::size_t CRC_BYTES = 4;
constexpr std::size_t WORD_RECORD_BYTES = 12;
// A save writes at most a few thousand words; anything near this is no journal of ours.
constexpr std::uint64_t MAX_JOURNAL_BYTES = 16u << 20;
constexpr std::string_view REFUSED_SUFFIX = ".refused";

void Put(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes)
{
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads big-endian numbers and byte runs from a body, remembering when it ran short.
class Reader
{
public:
  explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  std::uint64_t Number(int bytes)
  {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value = value << 8 | Byte();
    return value;
  }
  std::vector<std::uint8_t> Run(std::uint64_t length)
  {
    if (length > m_bytes.size() - m_at) {
      m_short = true;
      m_at = m_bytes.size();
      return {};
    }
    const auto from = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at);
    m_at += static_cast<std::size_t>(length);
    return {from, from + static_cast<std::ptrdiff_t>(length)};
  }
  bool Short() const { return m_short; }
  bool AtEnd() const { return m_at == m_bytes.size(); }
  std::size_t Left() const { return m_bytes.size() - m_at; }

private:
  std::uint8_t Byte()
  {
    if (m_at >= m_bytes.size()) {
      m_short = true;
      return 0;
    }
    return m_bytes[m_at++];
  }

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_at = 0;
  bool m_short = false;
};

// FNV-1a, 64 bits: a short, stable name for a path.
std::uint64_t PathHash(std::string_view text)
{
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// 16 hexadecimal digits of a hash: a short, stable part of a file name.
std::string HashText(std::uint64_t value)
{
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hash;
  for (int i = 0; i < 16; ++i, value >>= 4)
    hash.insert(hash.begin(), DIGITS[value & 0xF]);
  return hash;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix)
{
  return PathFromUtf8(Utf8FromPath(path) + std::string(suffix));
}

std::string Shown(const fs::path& path)
{
  return Utf8FromPath(path);
}

// Why the journal is not the image's as it is now, or nothing when it is.
std::optional<std::string> Mismatch(const SaveJournal& journal, const RomFile& image,
                                    const fs::path& image_path)
{
  const SaveJournal now = JournalFor(image, image_path);
  // The file it was written for, by any name, or the same name: a device number may change
  // when a removable disk comes back, but the path does not.
  const bool same_file = journal.identity && now.identity && *journal.identity == *now.identity;
  if (!same_file && journal.image_path != now.image_path)
    return "it was written for another image, " + journal.image_path;
  if (journal.image_size != now.image_size)
    return "the image is " + std::to_string(now.image_size) + " bytes long now but was " +
           std::to_string(journal.image_size);
  if (journal.name != now.name || journal.serial != now.serial)
    return std::string("the image's header name or serial number differs");
  // Each byte of a word holds its value from before the save or the one the save wrote (a
  // write cut short can leave a word half new); anything else means the image was changed
  // since, and old bytes put back would mix two images.
  for (const JournalWord& word : journal.words) {
    const auto held = image.BytesAt(word.offset, 2);
    if (!held)
      return "the word at " + HexText(word.offset) + " cannot be read";
    for (std::size_t i = 0; i < 2; ++i) {
      if ((*held)[i] != word.old_bytes[i] && (*held)[i] != word.new_bytes[i])
        return "the word at " + HexText(word.offset) +
               " holds neither its bytes from before the save nor those the save wrote";
    }
  }
  return std::nullopt;
}

// Moves a refused journal out of the way, kept for whoever wants to look at it. The name it
// now has, or the old one when it could not be moved.
fs::path SetAside(const fs::path& place)
{
  const fs::path aside = WithSuffix(place, REFUSED_SUFFIX);
  std::error_code ec;
  fs::rename(place, aside, ec);
  return ec ? place : aside;
}

std::string TakenMessage(const fs::path& place, PathKind kind)
{
  return Shown(place) + " is where a save of this image puts its journal, but it is " +
         std::string(PathKindText(kind)) +
         ", not a journal. It was not opened and was left as it is; saves put their journal "
         "elsewhere.";
}

JournalRecovery ApplyJournal(RomFile& image, const fs::path& image_path, const fs::path& place)
{
  using Outcome = JournalRecovery::Outcome;
  const std::string shown = Shown(place);
  std::string error;
  std::optional<SaveJournal> journal;
  std::string why;
  // Never through a link, never waiting on a pipe: what is read is the file at this name.
  const std::optional<RegularFileBytes> file = ReadRegularFile(place, MAX_JOURNAL_BYTES, &error);
  if (!file) {
    if (const PathKind kind = KindOfPath(place); kind != PathKind::File) {
      if (kind == PathKind::Missing)
        return {};
      return {Outcome::Refused, TakenMessage(place, kind)};
    }
    return {Outcome::Kept, "A save of this image did not finish, but its journal " + shown +
                               " cannot be read (" + error +
                               "). The image was left as it is; it may hold part of that save."};
  }
  if (file->bytes.empty()) {
    // A save stopped between creating its journal and writing it: it wrote nothing yet.
    RemoveName(place);
    return {};
  }
  const std::optional<std::uint64_t> image_owner = image.Owner();
  const std::optional<std::uint64_t> me = CurrentUser();
  if (file->bytes.size() > MAX_JOURNAL_BYTES) {
    why = "it is too long for a journal";
  } else if (file->owner && image_owner && me && *file->owner != *image_owner &&
             *file->owner != *me) {
    // Anyone who may create files in the image's folder (a shared or sticky one) could leave
    // a journal there; only the image's owner's saves and this user's are trusted.
    const fs::path aside = SetAside(place);
    return {Outcome::Refused, "A journal of an unfinished save, " + shown +
                                  ", belongs to another user than the image's owner or this "
                                  "one. It was not applied and the image was not changed; the "
                                  "journal is kept as " +
                                  Shown(aside) + "."};
  } else {
    journal = DecodeJournal(file->bytes, &why);
  }
  if (!journal) {
    // A save writes the image only once its journal is complete and on the device, so a
    // journal cut short belongs to a save that never wrote a byte of the image.
    const fs::path aside = SetAside(place);
    return {Outcome::Refused, "The journal of an unfinished save of this image, " + shown +
                                  ", is damaged (" + why +
                                  "). It was not applied and the image was not changed; the "
                                  "journal is kept as " +
                                  Shown(aside) + "."};
  }
  if (const std::optional<std::string> mismatch = Mismatch(*journal, image, image_path)) {
    const fs::path aside = SetAside(place);
    return {Outcome::Refused, "A journal of an unfinished save, " + shown +
                                  ", does not match this image (" + *mismatch +
                                  "). It was not applied and the image was not changed; the "
                                  "journal is kept as " +
                                  Shown(aside) + "."};
  }
  for (const JournalWord& word : journal->words) {
    if (!image.WriteAt(word.offset, word.old_bytes, &error))
      return {Outcome::Kept, "A save of this image did not finish, and putting back its old "
                             "bytes from its journal " +
                                 shown + " failed (" + error +
                                 "). The journal is kept and applied when the image is next "
                                 "loaded."};
  }
  if (!image.Sync(&error))
    return {Outcome::Kept, "A save of this image did not finish, and its old bytes could not be "
                           "synced to the device (" +
                               error + "). The journal " + shown + " is kept."};
  RemoveName(place); // left behind, it would only put back the same bytes again
  const std::size_t count = journal->words.size();
  return {Outcome::Restored, "The last save of this image did not finish. Its " +
                                 std::to_string(count) +
                                 (count == 1 ? " word was" : " words were") +
                                 " put back from its journal, so the image is exactly as it was "
                                 "before that save."};
}

// The state folder's journal under the name earlier versions gave it, from the image's path.
std::optional<fs::path> JournalInStateDirByPath(const fs::path& real_path)
{
  const std::optional<fs::path> state = UserStateDir();
  if (!state)
    return std::nullopt;
  return *state / "quorvex-pal" /
         PathFromUtf8(Utf8FromPath(real_path.filename()) + "-" +
                      HashText(PathHash(Utf8FromPath(real_path))) + std::string(JOURNAL_SUFFIX));
}

// The places a save tries, in order.
std::vector<fs::path> WritePlaces(const RomFile& image, const fs::path& real_path)
{
  std::vector<fs::path> places = {JournalBesideImage(real_path)};
  if (const std::optional<FileIdentity> identity = image.Identity()) {
    if (std::optional<fs::path> state = JournalInStateDir(*identity)) {
      // Another name of the file would look for a journal beside itself, not beside this one;
      // all its names look in the state folder.
      if (image.LinkCount().value_or(1) > 1)
        places.insert(places.begin(), *state);
      else
        places.push_back(*state);
    }
  }
  return places;
}

} // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes)
{
  static const std::array<std::uint32_t, 256> TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes)
    crc = TABLE[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> EncodeJournal(const SaveJournal& journal)
{
  std::vector<std::uint8_t> body;
  body.reserve(64 + journal.image_path.size() + journal.name.size() + journal.serial.size() +
               WORD_RECORD_BYTES * journal.words.size());
  Put(body, journal.image_path.size(), 4);
  body.insert(body.end(), journal.image_path.begin(), journal.image_path.end());
  const FileIdentity identity = journal.identity.value_or(FileIdentity{});
  Put(body, identity.device, 8);
  Put(body, identity.file, 8);
  Put(body, journal.image_size, 8);
  Put(body, journal.name.size(), 2);
  body.insert(body.end(), journal.name.begin(), journal.name.end());
  Put(body, journal.serial.size(), 2);
  body.insert(body.end(), journal.serial.begin(), journal.serial.end());
  Put(body, journal.words.size(), 4);
  for (const JournalWord& word : journal.words) {
    Put(body, word.offset, 8);
    body.insert(body.end(), word.old_bytes.begin(), word.old_bytes.end());
    body.insert(body.end(), word.new_bytes.begin(), word.new_bytes.end());
  }

  std::vector<std::uint8_t> out(MAGIC.begin(), MAGIC.end());
  Put(out, VERSION, 2);
  Put(out, 0, 2);
  Put(out, body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  Put(out, Crc32(out), 4);
  return out;
}

std::optional<SaveJournal> DecodeJournal(std::span<const std::uint8_t> bytes, std::string* why)
{
  const auto fail = [&](const char* reason) {
    if (why)
      *why = reason;
    return std::nullopt;
  };
  if (bytes.size() < HEAD_BYTES + CRC_BYTES ||
      !std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin()))
    return fail("it does not begin as a journal does");
  Reader head(bytes.subspan(MAGIC.size(), HEAD_BYTES - MAGIC.size()));
  const std::uint64_t version = head.Number(2);
  head.Number(2);
  const std::uint64_t length = head.Number(4);
  if (version != VERSION && version != VERSION_WITHOUT_IDENTITY)
    return fail("it is of a format version this program does not know");
  if (length != bytes.size() - HEAD_BYTES - CRC_BYTES)
    return fail("its length is not the one it records: it was cut short or added to");
  const std::size_t covered = bytes.size() - CRC_BYTES;
  Reader tail(bytes.subspan(covered));
  if (tail.Number(4) != Crc32(bytes.first(covered)))
    return fail("its check sum does not match its contents");

  Reader body(bytes.subspan(HEAD_BYTES, static_cast<std::size_t>(length)));
  SaveJournal journal;
  const std::vector<std::uint8_t> path = body.Run(body.Number(4));
  journal.image_path.assign(path.begin(), path.end());
  if (version == VERSION) {
    FileIdentity identity;
    identity.device = body.Number(8);
    identity.file = body.Number(8);
    journal.identity = identity;
  }
  journal.image_size = body.Number(8);
  journal.name = body.Run(body.Number(2));
  journal.serial = body.Run(body.Number(2));
  const std::uint64_t count = body.Number(4);
  if (body.Short() || count > body.Left() / WORD_RECORD_BYTES)
    return fail("its records run past its end");
  journal.words.resize(static_cast<std::size_t>(count));
  for (JournalWord& word : journal.words) {
    word.offset = body.Number(8);
    for (std::uint8_t& byte : word.old_bytes)
      byte = static_cast<std::uint8_t>(body.Number(1));
    for (std::uint8_t& byte : word.new_bytes)
      byte = static_cast<std::uint8_t>(body.Number(1));
  }
  if (body.Short() || !body.AtEnd())
    return fail("its records do not fill it exactly");
  return journal;
}

fs::path CanonicalImagePath(const fs::path& image)
{
  return ResolvedPath(image);
}

fs::path JournalBesideImage(const fs::path& real_path)
{
  return WithSuffix(real_path, JOURNAL_SUFFIX);
}

std::optional<fs::path> JournalInStateDir(const FileIdentity& identity)
{
  const std::optional<fs::path> state = UserStateDir();
  if (!state)
    return std::nullopt;
  // Named from the file alone, not from any of its names: every name finds it.
  const std::string key = std::to_string(identity.device) + ":" + std::to_string(identity.file);
  return *state / "quorvex-pal" /
         PathFromUtf8("image-" + HashText(PathHash(key)) + std::string(JOURNAL_SUFFIX));
}

std::vector<fs::path> JournalPlaces(const RomFile& image, const fs::path& real_path)
{
  std::vector<fs::path> places = WritePlaces(image, real_path);
  if (std::optional<fs::path> by_path = JournalInStateDirByPath(real_path))
    places.push_back(*by_path);
  return places;
}

bool JournalFileAt(const std::vector<fs::path>& places)
{
  return std::any_of(places.begin(), places.end(),
                     [](const fs::path& place) { return KindOfPath(place) == PathKind::File; });
}

SaveJournal JournalFor(const RomFile& image, const fs::path& real_path)
{
  LoadedImage identity;
  ReadImageIdentity(&image, 0, 0, identity);
  SaveJournal journal;
  journal.image_path = Utf8FromPath(real_path);
  journal.identity = image.Identity();
  journal.image_size = identity.Size.value_or(0);
  journal.name = std::move(identity.Name);
  journal.serial = std::move(identity.Serial);
  return journal;
}

std::optional<fs::path> WriteJournal(const RomFile& image, const fs::path& real_path,
                                     const SaveJournal& journal, std::string* error)
{
  const std::vector<std::uint8_t> bytes = EncodeJournal(journal);
  std::string reasons;
  for (const fs::path& place : WritePlaces(image, real_path)) {
    std::error_code ec;
    if (place.parent_path() != real_path.parent_path())
      fs::create_directories(place.parent_path(), ec);
    std::string reason;
    if (CreateNewFile(place, bytes, &reason) == CreateResult::Created)
      return place;
    reasons += (reasons.empty() ? "" : "; ") + Shown(place) + ": " + reason;
  }
  if (!UserStateDir())
    reasons += "; the environment names no state folder";
  if (error)
    *error = reasons;
  return std::nullopt;
}

JournalRecovery ReportTakenPlaces(const std::vector<fs::path>& places)
{
  JournalRecovery result;
  for (const fs::path& place : places) {
    const PathKind kind = KindOfPath(place);
    if (kind == PathKind::Missing || kind == PathKind::File)
      continue;
    result.outcome = JournalRecovery::Outcome::Refused;
    if (!result.message.empty())
      result.message += '\n';
    result.message += TakenMessage(place, kind);
  }
  return result;
}

JournalRecovery RecoverFromJournal(RomFile& image, const fs::path& real_path)
{
  JournalRecovery result;
  for (const fs::path& place : JournalPlaces(image, real_path)) {
    if (KindOfPath(place) == PathKind::Missing)
      continue;
    JournalRecovery one = ApplyJournal(image, real_path, place);
    // The outcome that asks most of the user stands for all.
    if (one.outcome > result.outcome)
      result.outcome = one.outcome;
    if (!one.message.empty() && !result.message.empty())
      result.message += '\n';
    result.message += one.message;
  }
  return result;
}
