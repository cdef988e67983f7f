#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/palette_store.h"

// Checks of what loading and saving may do, shared by the fuzzers and the property tests.
// Each returns a description of the first fault it finds, or nothing.

// The 16-bit sum of the big-endian words from 0x200 up to the ROM end address at 0x1A4
// (clipped to the image), which the console compares with the checksum word at 0x18E.
// The image must hold the header up to 0x1A8.
std::uint16_t ChecksumOf(std::span<const std::uint8_t> image);

// True when the image's header can be read and its checksum word equals the 16-bit sum of the
// big-endian words from 0x200 up to the header's ROM end address (clipped to the image).
bool ChecksumValid(std::span<const std::uint8_t> image);

// The bytes that saving `store` into `before` must give: for rows 1 to EntryCount in
// ascending order, each color word of lines 1 to LineCount of the slot the row names whose
// cell encodes differently from the baseline, at its place from the row's Address, when the
// whole word lies inside the image (so where ranges overlap the later row wins); then, when
// the checksum was valid at load, the checksum word of the result. Every other byte is the
// old one, bits that carry no color included.
std::vector<std::uint8_t> ExpectedSave(const PaletteStore& store,
                                       std::span<const std::uint8_t> before);

// Compares a saved image with ExpectedSave: same length, palette bytes as the cells hold
// them, checksum kept valid where it was, every other byte unchanged.
std::optional<std::string> CheckSavedImage(const PaletteStore& store,
                                           std::span<const std::uint8_t> before,
                                           std::span<const std::uint8_t> after);

// Saves the store into RomPath, checks the result with CheckSavedImage against the file as it
// was, then saves again and checks that the second save changes no byte, and that the save
// changed no cell except to what it wrote. A save that reports a failure is a fault too.
std::optional<std::string> SaveAndCheck(PaletteStore& store);

// Saves the store into RomPath through a writer that records every write, and checks the
// save cheaply enough for a fuzzer, reading back only what it may have written: `before` is
// the file as it is before the save. Each write lies inside a word that must change or the
// checksum word; each word that must change holds its encoded color afterwards; the checksum
// word holds the sum of the saved image when it was valid at load and is not written when it
// was not; the length stays; a second save writes nothing; and the save changed no cell
// except to what it wrote.
std::optional<std::string> SaveAndCheckWrites(PaletteStore& store,
                                              std::span<const std::uint8_t> before);

// Checks a store just loaded from `image` (the bytes of the file that was loaded): for rows 1
// to EntryCount, Address and LineCount as the pointer table gives them (a row not wholly
// inside the image, a byte 0 of 0x80 or more, or an unknown length code give LineCount 0),
// Slot the last row with the same Address, each row's colors inside the image decoded into
// its slot, line 0 and the slots no row names at level 0, and SelectedEntry 1.
std::optional<std::string> CheckLoadedStore(const PaletteStore& store,
                                            std::span<const std::uint8_t> image);
