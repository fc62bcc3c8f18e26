// Scene files: a snapshot of the panel's record as six lines of text in the
// folder "Scenes" of the current folder, "<name>.sce". Files go through the
// wide file functions in text mode: written with CR LF line ends and read
// with LF or CR LF, so a scene saved here opens on Windows and the other way
// round. A scene holds only ASCII; file names are UTF-8 on disk.
//
// Reading is forgiving where the format leaves room (text before the header,
// further groups of values) and stops, keeping what it has read, at a line
// with too few numbers or a token that is not a decimal number. Values that
// the unit would take as out-of-range commands are brought into range after
// reading, so an edited file cannot send them.
#pragma once

#include "SornaZ12Cpl/PanelSettings.h"

#include <array>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace scene {

inline constexpr std::wstring_view kTag = L"ZK32CP";
inline constexpr std::wstring_view kFolder = L"Scenes\\";
inline constexpr std::wstring_view kExtension = L".sce";
// The path "Scenes\<name>.sce" must fit this many characters with its
// terminating zero.
inline constexpr std::size_t kPathCapacity = 264;
// One read of a line takes at most this many characters; a longer line is
// read in pieces that count as lines.
inline constexpr std::size_t kLinePiece = 510;

// The six lines of a scene without their line ends.
std::array<std::wstring, 6> SceneLines(const PanelSettings& settings);
// The six lines of a scene, each ending in CR LF, as the file holds them.
std::wstring FormatScene(const PanelSettings& settings);
void WriteScene(std::ostream& out, const PanelSettings& settings);

// Reads `text` into `settings` by the reader's rules; values the file does
// not hold stay as they were. Returns whether a "Begin settings" line was
// found.
bool ParseScene(std::wstring_view text, PanelSettings& settings);
bool ReadScene(std::istream& in, PanelSettings& settings);

// Levels into -100..0 dB, mutes to 0 or 1, and a routing code that its
// output doesn't offer replaced by the one in `current`.
void BringIntoRange(PanelSettings& loaded, const PanelSettings& current);

// The characters the scenes dialog refuses in a name: \ / : ? " < > |
bool HasForbiddenCharacter(std::wstring_view name);
// Whether "Scenes\" + fileName can be created as a file on any of the
// systems the panel runs on: none of the above, no '*' and no control
// character, and within the path's capacity.
bool IsStorableFileName(std::wstring_view fileName);

// 1 when "Scenes\" + fileName (extension included), relative to the
// current folder, was written; 0 when it can't be (the name isn't storable,
// the folder is missing or not writable). An existing scene is overwritten.
int SaveScene(std::wstring_view fileName, const PanelSettings& settings);
// 0 when the Windows-style `path` (relative to the current folder unless
// absolute) can't be opened, else 1, also when it held no scene; the loaded
// values are brought into range against what `settings` held before.
int LoadScene(std::wstring_view path, PanelSettings& settings);

} // namespace scene
