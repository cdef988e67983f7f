// The first frame of a Sonic 3 & Knuckles act as the game's own code makes it: the camera
// (Get_LevelSizeStart and the acts' ScreenInit routines), the background's camera and how its
// plane is filled (each zone's BackgroundInit and deformation on its first run), the water line
// (StartingWaterHeights and DynamicWaterHeight's first run), the colors the set-up code writes
// over the palette, and the layout as the set-up code changes it in memory.
//
// Values in hex are the game's. The Sonic & Knuckles cartridge runs the lock-on image; it reads
// its own tables for every zone (Sonic 3's zones' data lie in the Sonic 3 half).

#include <algorithm>

#include "level/sonic3k_level.h"
#include "model/hex_text.h"

namespace sonic3k {

namespace {

enum Zone : std::uint8_t
{
  AIZ = 0x0,
  HCZ = 0x1,
  MGZ = 0x2,
  CNZ = 0x3,
  FBZ = 0x4,
  ICZ = 0x5,
  LBZ = 0x6,
  MHZ = 0x7,
  SOZ = 0x8,
  LRZ = 0x9,
  SSZ = 0xA,
  DEZ = 0xB,
  DDZ = 0xC,
  ENDING = 0xD,
  ALZ = 0xE,
  BPZ = 0xF,
  DPZ = 0x10,
  CGZ = 0x11,
  EMZ = 0x12,
  GUMBALL = 0x13,
  PACHINKO = 0x14,
  SLOTS = 0x15,
  LRZ_BOSS = 0x16, // act 0: Lava Reef's boss act; act 1: Hidden Palace
  DEZ_BOSS = 0x17, // act 0: the Death Egg's final boss; act 1: Hidden Palace's arena
};

// Addresses of the game's code and data the set-up reads, per cartridge (Sonic 3 addresses
// where the lock-on image runs Sonic 3's routines in its upper half).
struct SetupAddresses
{
  std::uint64_t water_heights; // StartingWaterHeights: a word per slot
  std::uint64_t hcz1_water;    // DynamicWaterHeight_HCZ1's table
  std::uint64_t level_2p;      // Pal_Level_2P: competition mode's line 2
};
constexpr SetupAddresses SONIC3_SETUP{0x51D6, 0x5324, 0x5092};
constexpr SetupAddresses SK_SETUP{0x6D2C, 0x6E8C, 0x6C0C};

// Sonic & Knuckles' own.
constexpr std::uint64_t SK_LBZ2_KNUCKLES_WATER = 0x6F12;    // DynamicWaterHeight_LBZ2, Knuckles
constexpr std::uint64_t SK_WATER_KNUCKLES = 0x7A4A;         // Pal_WaterKnux, 6 bytes a zone
constexpr std::uint64_t SK_AIZ1_KNUCKLES_PALETTE = 0x4FA4C; // lea Target line 4 + 10h; lea data
constexpr std::uint64_t SK_FBZ_OUTDOORS = 0x52DD0;          // Pal_FBZBGOutdoors
constexpr std::uint64_t SK_ENDING_SKY = 0x5B16E;            // the ending's line 2
// Obj_HPZPaletteControl's two palettes: left of camera X 460 (entry 64's) and past it.
constexpr std::uint64_t SK_HPZ_PALETTES = 0x656D2;

// Sonic 3's IceCap palette routines: immediates written over line 4 from color 1 on. The S&K
// code of the lock-on image calls them in the Sonic 3 half.
constexpr std::uint64_t ICZ1_INTRO_PALETTE = 0x3DE86;
constexpr std::uint64_t ICZ1_INDOOR_PALETTE = 0x3DEC6;
constexpr std::uint64_t ICZ2_OUTDOORS_PALETTE = 0x3E1AA;
constexpr std::uint64_t ICZ2_INDOORS_PALETTE = 0x3E1DA;
constexpr std::uint64_t ICZ2_ICZ1_PALETTE = 0x3E20E;

constexpr std::uint8_t LINE_2 = 16;
constexpr std::uint8_t LBZ1_BUILDING_CHUNK = 0xDB;
constexpr std::uint8_t LINE_4 = 48;

std::int32_t FloorDiv(std::int64_t value, std::int64_t by)
{
  std::int64_t quotient = value / by;
  if (value % by != 0 && (value < 0) != (by < 0))
    --quotient;
  return static_cast<std::int32_t>(quotient);
}

// The colors a palette routine writes with immediate moves (move.l #c1c2,(a1)+; move.w
// #c,(a1)+ or (a1)) into cells from `first_cell` on, read from its code; nothing when the code
// is not such a routine.
std::vector<CellPatch> ImmediateColors(const Reader& in, std::uint64_t routine,
                                       std::uint8_t first_cell)
{
  constexpr std::uint16_t MOVE_LONG = 0x22FC;    // move.l #imm,(a1)+
  constexpr std::uint16_t MOVE_WORD = 0x32FC;    // move.w #imm,(a1)+
  constexpr std::uint16_t MOVE_WORD_AT = 0x32BC; // move.w #imm,(a1)
  std::uint64_t at = routine;
  // The routine first picks the palette buffers; its moves follow within a few instructions.
  while (at < routine + 0x20 && in.Word(at).value_or(MOVE_LONG) != MOVE_LONG)
    at += 2;
  std::vector<CellPatch> patches;
  auto cell = first_cell;
  while (cell < 64) {
    const std::optional<std::uint16_t> op = in.Word(at);
    if (op == MOVE_LONG) {
      const std::uint16_t a = NeedWord(in, at + 2, "palette code");
      const std::uint16_t b = NeedWord(in, at + 4, "palette code");
      patches.push_back({cell++, a});
      patches.push_back({cell++, b});
      at += 6;
    } else if (op == MOVE_WORD || op == MOVE_WORD_AT) {
      patches.push_back({cell++, NeedWord(in, at + 2, "palette code")});
      if (op == MOVE_WORD_AT)
        break;
      at += 4;
    } else {
      break;
    }
  }
  return patches;
}

// The water level DynamicWaterHeight sets on its first run from a table of (level, camera X)
// pairs: the first pair whose X is at least the camera's; a level with bit 15 set is set at
// once, any other only aimed at (the start keeps the starting height).
std::optional<std::int32_t> WaterFromTable(const Reader& in, std::uint64_t table,
                                           std::int32_t camera_x)
{
  for (std::uint64_t at = table; at < table + 0x40; at += 4) {
    const std::uint16_t level = NeedWord(in, at, "water table");
    const std::uint16_t x = NeedWord(in, at + 2, "water table");
    if (x >= static_cast<std::uint32_t>(camera_x))
      return (level & 0x8000) != 0 ? std::optional<std::int32_t>(level & 0x7FFF) : std::nullopt;
  }
  return std::nullopt;
}

bool Competition(std::uint8_t zone)
{
  return zone >= ALZ && zone <= EMZ;
}

} // namespace

void StartOverrides(Cartridge cartridge, const EntryView& view, std::int32_t& x, std::int32_t& y)
{
  // Sonic (alone or with Tails) starts Angel Island 1 on the intro's beach.
  if (view.Zone == AIZ && view.Act == 0 && view.Slot != AIZ1_MAIN_SLOT && !view.Knuckles &&
      view.Variant != TAILS_ALONE) {
    x = 0x40;
    y = 0x420;
  }
  // Tails alone starts IceCap 1 past its snowboard intro.
  (void)cartridge;
  if (view.Zone == ICZ && view.Act == 0 && view.Variant == TAILS_ALONE) {
    x = 0x3780;
    y = 0x1E0;
  }
}

ActStart SetUpAct(const Reader& in, const ActContext& c, LayoutRam& ram)
{
  const EntryView& v = c.view;
  const bool sk = c.cartridge != Cartridge::Sonic3;
  const bool knuckles = v.Knuckles && sk;
  const bool tails_alone = v.Variant == TAILS_ALONE;
  const SetupAddresses& a = sk ? SK_SETUP : SONIC3_SETUP;
  const std::uint8_t zone = v.Zone;
  const std::uint8_t act = v.Act;
  const auto is = [&](std::uint8_t z, std::uint8_t n) { return zone == z && act == n; };
  ActStart s;

  // Get_LevelSizeStart: the camera 160 left of the start (or of a value the act moves) and 96
  // above it, not past the limits' maximum (their minimum is not applied).
  std::int32_t value_x = c.start_x;
  if (sk) {
    // The player runs in from the left: the camera is placed as if he stood B0 further on.
    if (is(LRZ_BOSS, 1) || is(DEZ, 0) || (knuckles && (is(CNZ, 0) || is(LRZ, 0))))
      value_x += 0xB0;
    if (is(MHZ, 0) && !knuckles && c.cartridge == Cartridge::LockOn)
      value_x = 0x160;
  }
  s.CameraX = std::max(0, value_x - 0xA0);
  if (!Competition(zone) && c.max_x >= 0)
    s.CameraX = std::min(s.CameraX, c.max_x);
  s.CameraY = std::max(0, c.start_y - 0x60);
  if (c.max_y >= 0 && s.CameraY >= c.max_y)
    s.CameraY = c.max_y;
  // Competition mode halves the camera's focus height: in its first frames the camera settles
  // 48 above the players.
  if (Competition(zone))
    s.CameraY = std::max(0, c.start_y - 0x30);
  if (is(ICZ, 0) && tails_alone) {
    // The routine returns before any limit is applied.
    s.CameraX = 0x36F0;
    s.CameraY = 0x200;
    s.CameraSet = true;
  }
  if (is(ICZ, 0) && knuckles) {
    // ICZ1_ScreenInit: Knuckles starts indoors, below the snowboard run.
    s.CameraX = 0x35A0;
    s.CameraY = 0x5FB;
    s.CameraSet = true;
  }
  const std::int32_t cx = s.CameraX;
  const std::int32_t cy = s.CameraY;

  // Water: the acts whose water flag CheckLevelForWater sets, at the starting height of their
  // slot, then DynamicWaterHeight's first run.
  const bool water = is(AIZ, 0) || (is(AIZ, 1) && !knuckles) || zone == HCZ ||
                     (is(CNZ, 1) && !knuckles) || is(ICZ, 1) || is(LBZ, 1);
  if (water && v.Variant != BATTLESHIP && v.Variant != BOSS_ARENA) {
    s.WaterHeight = NeedWord(in, a.water_heights + 2u * (zone * 2u + act), "water height");
    if (is(HCZ, 0))
      if (const auto set = WaterFromTable(in, a.hcz1_water, cx))
        s.WaterHeight = set;
    if (is(LBZ, 1) && knuckles)
      if (const auto set = WaterFromTable(in, SK_LBZ2_KNUCKLES_WATER, cx))
        s.WaterHeight = set;
    // Knuckles under water: colors 2-4 of the water palette's line 1 from his own table.
    if (knuckles)
      s.UnderwaterPatches = ColorsAt(in, SK_WATER_KNUCKLES + 6u * zone, 2, 3);
  }

  const auto strip = [&s](std::int32_t bg_x, std::int32_t bg_y, std::int32_t from = 0) {
    s.Fill = BackgroundFill::Strip;
    s.BackgroundX = bg_x;
    s.BackgroundY = bg_y;
    s.StripX = from;
  };
  const auto follow = [&s](std::int32_t bg_x, std::int32_t bg_y) {
    s.Fill = BackgroundFill::Follow;
    s.BackgroundX = bg_x;
    s.BackgroundY = bg_y;
  };
  const auto copy_bg_row = [&ram](std::uint32_t from, std::uint32_t to) {
    ram.SetRowPointer(to, true, ram.RowPointer(from, true));
  };
  const auto set_bg_chunk = [&ram](std::uint32_t row, std::uint32_t column, std::uint8_t chunk) {
    const std::uint16_t pointer = ram.RowPointer(row, true);
    if (pointer >= 0x8000)
      ram.SetByte(static_cast<std::uint16_t>(pointer + column), chunk);
  };

  switch (zone) {
  case AIZ:
    if (act == 0) {
      if (v.Slot != AIZ1_MAIN_SLOT) {
        // The intro: the background scrolls with the camera, from layout X 0.
        follow(0, cy);
      } else {
        // The main level: BG Y half the camera's, every band at X 0 until the camera moves.
        follow(0, cy / 2);
        if (knuckles) {
          // AIZ1_ScreenInit: line 4 colors 8-11 from the data its lea names.
          const std::uint64_t lea = SK_AIZ1_KNUCKLES_PALETTE + 4;
          if (in.Word(lea) == 0x4BFA) { // lea (d16,pc),a5
            const std::int64_t data =
                static_cast<std::int64_t>(lea) + 2 + Signed(NeedWord(in, lea + 2, "palette code"));
            if (data >= 0)
              s.Patches = ColorsAt(in, static_cast<std::uint64_t>(data), LINE_4 + 8, 4);
          }
        }
      }
    } else {
      // AIZ2_ScreenInit copies a chunk of FG row 3 and the first chunks of BG rows 2-4.
      const std::uint16_t fg3 = ram.RowPointer(3, false);
      const std::uint16_t fg16 = ram.RowPointer(16, false);
      if (fg3 >= 0x8000 && fg16 >= 0x8000)
        ram.SetByte(static_cast<std::uint16_t>(fg16 + 99),
                    ram.Byte(static_cast<std::uint16_t>(fg3 + 127)));
      for (std::uint32_t row = 2; row <= 4; ++row) {
        const std::uint16_t from = ram.RowPointer(row, true);
        const std::uint16_t to = ram.RowPointer(row + 5, true);
        if (from >= 0x8000 && to >= 0x8000)
          for (std::uint16_t k = 0; k < 4; ++k)
            ram.SetByte(static_cast<std::uint16_t>(to + k),
                        ram.Byte(static_cast<std::uint16_t>(from + k)));
      }
      if (v.Variant == BATTLESHIP || v.Variant == BOSS_ARENA) {
        // Past camera X 3C00 the camera is held at Y 15A from X 3F00 on; the end boss holds
        // it at X 4880.
        s.CameraX = v.Variant == BATTLESHIP ? 0x3C00 : 0x4880;
        s.CameraY = 0x15A;
        s.CameraSet = true;
        strip(s.CameraX / 2, s.CameraY / 2);
      } else {
        strip(cx / 2, cy / 2);
      }
    }
    break;
  case HCZ:
    if (act == 0) {
      strip(cx / 4, FloorDiv(cy - 0x610, 4) + 0x190);
    } else if (cx < 0xC00 && cy >= 0x500) {
      // The moving wall: the background follows the camera 200 to the left.
      follow(cx - 0x200, cy - 0x500);
    } else {
      strip(cx / 2, cy / 4);
    }
    break;
  case MGZ:
    if (act == 0) {
      s.ForegroundWraps = true;
      strip(cx / 4, 0);
    } else {
      follow(0, cy * 3 / 16);
    }
    break;
  case CNZ:
    strip(7 * cx / 16, cy * 13 / 128);
    break;
  case FBZ:
    if (act == 0 && c.start_x < 0x180) {
      // Outdoors: the plane from layout X 200, the sky's colors over line 4.
      strip(0, 0x16, 0x200);
      if (sk)
        s.Patches = ColorsAt(in, SK_FBZ_OUTDOORS, LINE_4 + 2, 8);
    } else {
      strip(0, cy / 2 - (cy / 2) / 32);
    }
    break;
  case ICZ: {
    const std::uint64_t base = Sonic3Address(c.cartridge, 0);
    if (act == 0) {
      s.LayoutRows = 16;
      s.ForegroundWraps = true;
      for (std::uint32_t row = 0; row < 8; ++row)
        copy_bg_row(row, row + 8);
      if (cx < 0x3940 && cy < 0x580) {
        strip(cx / 32, (cy + (cx >= 0x3600 ? 0x2800 : 0)) >> 7, 0x1880);
        s.Patches = ImmediateColors(in, base + ICZ1_INTRO_PALETTE, LINE_4 + 1);
      } else {
        follow(cx / 2 - 0x1D80, cy / 2);
        s.Patches = ImmediateColors(in, base + ICZ1_INDOOR_PALETTE, LINE_4 + 1);
      }
    } else {
      const bool outdoors = cx >= 0x3600 || (cy < 0x720 && (cx >= 0x1000 || cy < 0x580));
      if (outdoors) {
        strip(cx / 2, 0);
        s.Patches = ImmediateColors(
            in, base + (cx < 0x720 ? ICZ2_ICZ1_PALETTE : ICZ2_OUTDOORS_PALETTE), LINE_4 + 1);
      } else {
        strip(cx / 2, FloorDiv(cy - 0x700, 4) + 0x118);
        s.Patches = ImmediateColors(in, base + ICZ2_INDOORS_PALETTE, LINE_4 + 1);
      }
    }
    break;
  }
  case LBZ:
    if (act == 0) {
      // Sonic & Knuckles' LBZ1_ScreenInit puts the boss's building chunk (DB) in FG row 18
      // column 79h, the chunk there going to row 19.
      const auto fg = [&ram](std::uint32_t row, std::uint16_t column) {
        const std::uint16_t pointer = ram.RowPointer(row, false);
        return pointer >= 0x8000 && column < ram.Columns(false)
                   ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(pointer + column))
                   : std::nullopt;
      };
      if (sk)
        if (const auto at18 = fg(18, 0x79), at19 = fg(19, 0x79); at18 && at19) {
          ram.SetByte(*at19, ram.Byte(*at18));
          ram.SetByte(*at18, LBZ1_BUILDING_CHUNK);
        }
      // Rows above D0 from the background's X, the rows below from X 0.
      follow(cx / 16 + 0xA, cy / 16);
      s.Runs = {{0xD0, 0}};
    } else {
      strip(cx / 2, FloorDiv(std::int64_t{cy - 0x5F0} * 27, 64) + 0x2C0);
    }
    break;
  case MHZ:
    if (act == 0 && c.cartridge == Cartridge::SonicKnuckles) {
      // MHZ1_ScreenInit with Sonic & Knuckles alone places the camera itself.
      s.CameraX = knuckles ? 0x560 : 0x680;
      s.CameraY = knuckles ? 0x948 : 0x5CD;
      s.CameraSet = true;
    }
    strip(s.CameraX * 3 / 8, s.CameraY * 5 / 32 + 0x76);
    break;
  case SOZ:
    if (act == 0) {
      copy_bg_row(0, 7);
      set_bg_chunk(6, 13, 0xFD);
      strip(cx / 16, cy / 16);
    } else {
      s.LayoutRows = 16;
      s.ForegroundWraps = true;
      for (std::uint32_t row = 14; row <= 15; ++row)
        for (std::uint32_t column = 0x17; column <= 0x20; ++column)
          set_bg_chunk(row, column, 0);
      strip(cx / 2, cy / 2);
    }
    break;
  case LRZ:
    if (act == 0) {
      for (std::uint32_t row = 7; row < 32; ++row)
        copy_bg_row(0, row);
      if (knuckles)
        set_bg_chunk(1, 4, 0xF6);
      // Rows B0-1AF from the background's X, the others from X 0.
      follow(0, cy / 8);
      s.Runs = {{0xB0, cx / 8}, {0x1B0, 0}};
    } else {
      strip(cx / 8, cy * 3 / 32);
    }
    break;
  case SSZ:
    if (act == 0) {
      // SSZ1_ScreenInit: the camera up in the sky, held while the intro carries the player.
      s.CameraX = 0x60;
      s.CameraY = 0xF49;
      s.CameraSet = true;
      s.ForegroundWraps = true;
      s.MaxX = 0x200;
      s.MaxY = 0xBC0;
      const std::int32_t y = s.CameraY & 0xFFF;
      if (y >= 0x800 && y < 0xF00)
        strip(s.CameraX / 32, (y - 0x800) / 2 + 0xA0, 0x1C00);
      else if (s.CameraX >= 0x1800)
        follow(s.CameraX, s.CameraY + 0x180);
      else
        follow(s.CameraX + 0x28, s.CameraY + 0x160);
    } else {
      // SSZ2_ScreenInit: Knuckles' Sky Sanctuary opens at (0, 649) whatever the table says.
      s.CameraX = 0;
      s.CameraY = 0x649;
      s.CameraSet = true;
      strip(0x5E, s.CameraY - 0x318);
    }
    break;
  case DEZ:
    follow(0, 0);
    break;
  case DDZ:
    // The Doomsday's plane A is a picture the boss's controller scrolls, at (0, 0) at first.
    s.ForegroundX = 0;
    s.ForegroundY = 0;
    strip(0, cy / 2);
    break;
  case ENDING:
    s.CameraX = 0x200;
    s.CameraY = 0x200;
    s.CameraSet = true;
    strip(0, 0, 0x200);
    if (v.Variant != ENDING_LATER)
      s.Patches = ColorsAt(in, SK_ENDING_SKY, LINE_2, 16);
    break;
  case ALZ:
  case BPZ:
  case DPZ:
  case CGZ:
  case EMZ: {
    s.Patches = ColorsAt(in, a.level_2p, LINE_2, 16);
    s.StripWidth = zone == BPZ ? 512 : 1024;
    if (zone == CGZ) {
      s.LayoutRows = 2;
      s.ForegroundWraps = true;
    }
    std::int32_t bg_y = 0;
    std::int32_t bg_x = cx / 2;
    switch (zone) {
    case ALZ:
    case EMZ:
      bg_y = (cy - 0x148) * 3 / 4 + 0x48;
      break;
    case BPZ:
      bg_y = FloorDiv(cy - 0x2C8, 2) + 0x90;
      break;
    case DPZ:
      bg_y = FloorDiv(cy - 0x148, 16) + 8;
      break;
    default: // Chrome Gadget: a fraction of the camera's Y for the 5 laps of the course
      bg_y = static_cast<std::int32_t>((std::int64_t{cy} * 0x19E3) >> 16);
      break;
    }
    if (zone == EMZ)
      bg_x = cx / 8;
    strip(bg_x, bg_y);
    break;
  }
  case GUMBALL:
    s.LayoutRows = 8;
    s.ForegroundWraps = true;
    strip(-0x20, cy / 2);
    break;
  case PACHINKO:
    follow((cx - 0xA0) * 5 / 8 + 0x60, cy / 8);
    break;
  case SLOTS:
    // Slots_RenderLayout draws the turning maze into plane A each frame from a layout of its
    // own: the level layout's foreground is not what shows.
    s.LayoutRows = 16;
    s.NoForeground = true;
    strip(0, 0);
    break;
  case LRZ_BOSS:
    if (act == 0) {
      s.MaxX = 0;
      copy_bg_row(0, 31);
      follow(cx / 16, cy / 16 + 0x10);
    } else {
      // Hidden Palace: rows above 200 from a part of the camera's X, the rows below from more.
      copy_bg_row(5, 6);
      if (knuckles) {
        set_bg_chunk(1, 3, 0x8E);
        set_bg_chunk(1, 4, 0x8F);
        s.MaxX = 0xAA0;
      }
      const bool far = c.start_x >= 0xEC0;
      const std::int32_t x = cx - (far ? 0xE00 : 0x348);
      follow(FloorDiv(std::int64_t{x} * 3, 16), (cy + (far ? 0x700 : 0)) * 3 / 16);
      s.Runs = {{0x200, FloorDiv(std::int64_t{x} * 3, 4)}};
    }
    break;
  case DEZ_BOSS:
    if (act == 0) {
      // DEZ3_ScreenInit: the level's background layout in plane B at the camera (80, 20), its
      // foreground layout in plane A from (380, A8); rows 4 and 31 of both point at the
      // foreground's first row, and memory past the rows is cleared.
      const std::uint16_t first = ram.RowPointer(0, false);
      for (const std::uint32_t row : {4u, 31u}) {
        ram.SetRowPointer(row, false, first);
        ram.SetRowPointer(row, true, first);
      }
      const std::uint32_t used =
          0x88 + ram.Columns(false) * ram.Rows(false) + ram.Columns(true) * ram.Rows(true);
      for (std::uint32_t at = used; at < 0x1000; ++at)
        ram.SetByte(static_cast<std::uint16_t>(0x8000 + at), 0);
      s.CameraX = 0x80;
      s.CameraY = 0x20;
      s.CameraSet = true;
      s.ForegroundX = 0x380;
      s.ForegroundY = 0xA8;
      follow(0, 0x20);
      s.Runs = {{0xE0, s.CameraX & 0x1FF}};
    } else {
      // Hidden Palace's arena, as Hidden Palace past X EC0. Its camera stands past X 460,
      // where the zone's palette control copies its far colors over lines 2-4.
      if (sk)
        s.Patches =
            ColorsAt(in, NeedLong(in, SK_HPZ_PALETTES + 4, "palette table") & 0xFFFFFFu, 16, 48);
      const std::int32_t x = cx - 0xE00;
      follow(FloorDiv(std::int64_t{x} * 3, 16), (cy + 0x700) * 3 / 16);
      s.Runs = {{0x200, FloorDiv(std::int64_t{x} * 3, 4)}};
    }
    break;
  default:
    follow(cx, cy);
    break;
  }
  return s;
}

} // namespace sonic3k
