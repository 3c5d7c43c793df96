#include "data/event_command.h"

#include <algorithm>

#include "data/data_file.h"

namespace narv {
namespace {
// The six route bytes in their stored order, which is not the declaration
// order.
std::array<uint8_t*, 6> StoredOrder(MoveRoute& r) {
  return {&r.animationSpeed, &r.moveSpeed, &r.moveFrequency, &r.moveType, &r.optionBits, &r.routeFlags};
}

// The data-file stream in the shape of the save stream's readers: a short
// file throws instead of answering false.
struct FileSource {
  static bool Byte(uint8_t* out) {
    DataFileStream::ReadByte(out);
    return true;
  }
  static bool Int32(int32_t* out) {
    DataFileStream::ReadInt32(out);
    return true;
  }
  static bool Holds(int32_t) { return true; }  // a short file throws while reading
};
struct SaveSource {
  static bool Byte(uint8_t* out) { return SaveDataStream::ReadByte(out); }
  static bool Int32(int32_t* out) { return SaveDataStream::ReadInt32(out); }
  // Every command takes at least its code, its argument count and its text
  // count, so a count the rest of the save cannot hold is refused before
  // the list is sized.
  static bool Holds(int32_t count) {
    const int64_t left = int64_t{std::min(g_SaveSize, static_cast<int>(g_SaveBuffer.size()))} - g_SavePos;
    return int64_t{count} * 3 <= left;
  }
};

template <typename Source>
bool ReadRoute(MoveRoute& route) {
  for (uint8_t* field : StoredOrder(route)) {
    if (!Source::Byte(field)) return false;
  }
  int32_t count = 0;
  if (!Source::Int32(&count)) return false;
  if (count < 0 || count > MoveRoute::kMaxCommands || !Source::Holds(count)) return false;
  route.commands.assign(static_cast<size_t>(count), MoveCommand{});
  for (MoveCommand& c : route.commands) {
    uint8_t argCount = 0;
    if (!Source::Byte(&c.code) || !Source::Byte(&argCount)) return false;
    c.arguments.assign(argCount, 0);
    for (int32_t& a : c.arguments) {
      if (!Source::Int32(&a)) return false;
    }
    uint8_t textCount = 0;
    if (!Source::Byte(&textCount)) return false;
    std::string bytes(textCount, '\0');
    for (char& ch : bytes) {
      uint8_t b = 0;
      if (!Source::Byte(&b)) return false;
      ch = static_cast<char>(b);
    }
    c.text = bytes.substr(0, bytes.find('\0'));
  }
  return true;
}

// A count byte that no valid file holds (negative as a signed byte) makes
// the command unreadable.
int8_t ReadSmallCount() {
  int8_t n = 0;
  DataFileStream::ReadByte(&n);
  if (n < 0) throw DataFileDamaged{};
  return n;
}
}  // namespace

bool MoveRoute::Read(bool fromSave) {
  if (fromSave) return ReadRoute<SaveSource>(*this);
  if (!ReadRoute<FileSource>(*this)) throw DataFileDamaged{};
  return true;
}

bool MoveRoute::WriteSave() const {
  MoveRoute& self = const_cast<MoveRoute&>(*this);
  for (const uint8_t* field : StoredOrder(self)) SaveDataStream::WriteByte(*field);
  SaveDataStream::WriteInt32(static_cast<int32_t>(commands.size()));
  for (const MoveCommand& c : commands) {
    SaveDataStream::WriteByte(c.code);
    SaveDataStream::WriteByte(static_cast<uint8_t>(c.arguments.size() % 256));
    // A reader takes as many arguments as the count byte says.
    const size_t args = c.arguments.size() % 256;
    for (size_t i = 0; i < args; ++i) SaveDataStream::WriteInt32(c.arguments[i]);
    // The count byte holds at most 254 bytes of text; a longer text is cut
    // there, so the route still reads back.
    const std::string text = c.text.substr(0, std::min(c.text.find('\0'), size_t{254}));
    SaveDataStream::WriteByte(static_cast<uint8_t>(text.size() + 1));
    for (char ch : text) SaveDataStream::WriteByte(static_cast<uint8_t>(ch));
    SaveDataStream::WriteByte(0);
  }
  return true;
}

void EventCommand::Read() {
  const int8_t argCount = ReadSmallCount();
  // Every command carries at least its code.
  if (argCount < 1) throw DataFileDamaged{};
  arguments.assign(static_cast<size_t>(argCount), 0);
  for (int32_t& a : arguments) DataFileStream::ReadInt32(&a);
  DataFileStream::ReadByte(&indent);
  const int8_t textCount = ReadSmallCount();
  texts.assign(static_cast<size_t>(textCount), std::string());
  for (std::string& t : texts) DataFileStream::ReadString(&t);
  int8_t routeFlag = 0;
  DataFileStream::ReadByte(&routeFlag);
  if (routeFlag > 0) {
    moveRoutes.assign(1, MoveRoute{});
    moveRoutes.front().Read(false);
  }
  jumpTargets.clear();
  operandRefs.clear();
}

void ReadEventCommandList(EventCommandList& list) {
  // A command takes at least its count bytes, its code and its indent.
  const int32_t count = DataFileStream::ReadCount(8);
  if (count == 0) throw DataFileDamaged{};
  list.assign(static_cast<size_t>(count), EventCommand{});
  for (EventCommand& c : list) c.Read();
  list.back().arguments.front() = kListEndCode;
}

}  // namespace narv
