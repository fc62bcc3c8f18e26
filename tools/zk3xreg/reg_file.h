// The .reg text format of the registry editor, version 5.00, in UTF-8:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\KORVEL Corporation\SornaFWService\Settings]
//   "CurrentSamplerate"=dword:0000bb80
//   "LogFile"="/tmp/zk3x.log"
//   @="the key's default value"
//   "Set"=hex:00,01,02,...      (continued on the next line after ",\")
//   "Path"=hex(2):25,00,...     (REG_EXPAND_SZ: UTF-16LE with its NUL)
//
// In quoted names and strings a backslash and a double quote are escaped
// with a backslash. Strings with line breaks are written as hex(1): so that
// every value stays on its lines. Import also takes "[-KEY]" (delete the key
// and its subkeys), "name"=- (delete the value), comments (";"), a UTF-8 or
// UTF-16LE byte-order mark, and short root names.
#pragma once

#include "platform/base/win_types.h"
#include "tools/zk3xreg/key_name.h"

#include <optional>
#include <string>
#include <string_view>

namespace zk3x::reg {

// The key and everything below it in the format above, or, without a key,
// every root that holds anything. Returns an ERROR_* code; on failure
// `error` says why (ERROR_FILE_NOT_FOUND: there is no such key).
LONG ExportKeys(const std::optional<KeyName>& key, std::string& text, std::string& error);

// Reads the whole text first and then makes every change in one
// transaction: a bad line (reported as "line N: ...") or a failing store
// leaves the registry as it was.
LONG ImportText(std::string_view text, std::string& error);

// The system's text for an ERROR_* code ("The requested resource is in
// use"), for messages a user reads; the number only when there is none.
std::string ErrorText(LONG code);

} // namespace zk3x::reg
