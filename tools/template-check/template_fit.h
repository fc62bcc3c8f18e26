// Whether the texts of dialog templates fit their controls: each template is
// laid out by the dialog manager as the program lays it out (its font, the
// base units of the face actually installed) and every caption is measured
// with the control's font against the room the standard control gives its
// text (inside a push button's edges, beside a check box's square, between a
// group box's corners, within a static). A language file's translation takes
// the place of a caption whose text is one of the program's built-in strings.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/resource_container.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zk3x::templatecheck {

// One caption that does not fit.
struct Misfit {
    WORD dialog = 0;
    int control = 0;
    std::wstring text;
    SIZE needed{}; // pixels the text takes
    SIZE room{};   // pixels the control gives it
};

// String id to text, as a language file gives them.
using Translations = std::map<UINT, std::wstring>;

// The texts of the "Strings" section of a language file (keys in decimal or
// "0x" hexadecimal); empty when it can't be read.
Translations ReadLanguageFile(const std::filesystem::path& file);

// Lays out every dialog template of the resources and returns the captions
// that don't fit, with `translations` applied (empty: the templates' own
// texts). A `face` replaces the templates' own (to see them in the face a
// machine without the dialog face falls back to).
std::vector<Misfit> CheckTemplates(const shell::ResourceContainer& resources,
                                   const Translations& translations, const std::wstring& face = {});

// "dialog 102, control 1026: "text" needs 130 x 13 pixels, has 124 x 16".
std::string Describe(const Misfit& misfit);

} // namespace zk3x::templatecheck
