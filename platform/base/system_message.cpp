#include "platform/base/system_message.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The system's message table. Texts are kept without their line end, which
// every text gets when it is handed out.
const std::unordered_map<DWORD, std::string_view>& MessageTable() {
    static const auto* table = new std::unordered_map<DWORD, std::string_view>{
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY,
         "Not enough memory resources are available to process this command."},
        {ERROR_BAD_FORMAT, "An attempt was made to load a program with an incorrect format."},
        {ERROR_INVALID_ACCESS, "The access code is invalid."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_OUTOFMEMORY,
         "Not enough memory resources are available to complete this operation."},
        {ERROR_NO_MORE_FILES, "There are no more files."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_CRC, "Data error (cyclic redundancy check)."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has "
                               "locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, "The pipe has been ended."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
        {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
        {ERROR_NOT_LOCKED, "The segment is already unlocked."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_BAD_EXE_FORMAT, "%1 is not a valid application."},
        {ERROR_ENVVAR_NOT_FOUND,
         "The system could not find the environment option that was entered."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_NOT_OWNER, "Attempt to release mutex not owned by caller."},
        {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore."},
        {ERROR_MR_MID_NOT_FOUND,
         "The system cannot find message text for message number 0x%1 in the message file for %2."},
        {ERROR_OPERATION_ABORTED, "The I/O operation has been aborted because of either a thread "
                                  "exit or an application request."},
        {ERROR_IO_INCOMPLETE, "Overlapped I/O event is not in a signaled state."},
        {ERROR_IO_PENDING, "Overlapped I/O operation is in progress."},
        {ERROR_NOACCESS, "Invalid access to memory location."},
        {ERROR_CAN_NOT_COMPLETE, "Cannot complete this function."},
        {ERROR_INVALID_FLAGS, "Invalid flags."},
        {ERROR_FILE_INVALID, "The volume for a file has been externally altered so that the opened "
                             "file is no longer valid."},
        {ERROR_BADDB, "The configuration registry database is corrupt."},
        {ERROR_BADKEY, "The configuration registry key is invalid."},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
        {ERROR_CANTREAD, "The configuration registry key could not be read."},
        {ERROR_CANTWRITE, "The configuration registry key could not be written."},
        {ERROR_REGISTRY_CORRUPT,
         "The structure of one of the files containing registry data is corrupt."},
        {ERROR_REGISTRY_IO_FAILED,
         "An I/O operation initiated by the registry failed and could not be recovered."},
        {ERROR_KEY_DELETED,
         "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_SERVICE_ALREADY_RUNNING, "An instance of the service is already running."},
        {ERROR_NO_UNICODE_TRANSLATION,
         "No mapping for the Unicode character exists in the target multi-byte code page."},
        {ERROR_MESSAGE_SYNC_ONLY, "The message can be used only with synchronous operations."},
        {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
        {ERROR_NOT_FOUND, "Element not found."},
        {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
        {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle."},
        {ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window."},
        {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
        {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread."},
        {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
        {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
        {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows."},
        {ERROR_INVALID_INDEX, "Invalid index."},
        {ERROR_INVALID_THREAD_ID, "An invalid thread identifier was specified."},
        {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
        {ERROR_DEVICE_REMOVED, "The device has been removed."},
        {ERROR_RESOURCE_DATA_NOT_FOUND,
         "The specified image file did not contain a resource section."},
        {ERROR_RESOURCE_TYPE_NOT_FOUND,
         "The specified resource type cannot be found in the image file."},
        {ERROR_RESOURCE_NAME_NOT_FOUND,
         "The specified resource name cannot be found in the image file."},
    };
    return *table;
}

// The text for the request, or false with the last error set.
bool LookUp(DWORD flags, LPCVOID source, DWORD messageId, std::string& text) {
    // A caller's string wins over the system table when both flags are set, and messageId is then
    // not looked at. The string is copied as it stands: no line end is added, and sequences such
    // as %1 stay in it.
    if ((flags & FORMAT_MESSAGE_FROM_STRING) != 0) {
        if (source == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        text = static_cast<const char*>(source);
        return true;
    }
    // Only the system has a message table here; a module has none.
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0) {
        // Reached with FORMAT_MESSAGE_FROM_HMODULE alone, whatever source holds. When
        // FORMAT_MESSAGE_FROM_SYSTEM is set too, the module flag has no effect and the table is
        // searched.
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return false;
    }
    const auto& table = MessageTable();
    const auto found = table.find(messageId);
    if (found == table.end()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return false;
    }
    // A placeholder comes out unfilled: ERROR_BAD_EXE_FORMAT gives "%1 is not a valid
    // application." plus the line end, so any name has to be filled in by the caller.
    text.assign(found->second);
    text += "\r\n";
    return true;
}

// Hands text out in one of two ways and returns its length in units of Char, terminator not
// counted. For ERROR_FILE_EXISTS the text has 16 characters plus 2 for the line end: a size of 19
// is enough and 18 is returned, while a size of 18 fails.
template <class Char>
DWORD Deliver(DWORD flags, const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Bytes here, but characters in size and in the return value: a text of 18 characters takes 19
    // bytes as char and 76 as a wchar_t of four bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(Char);
    Char* target = buffer;
    // In this mode buffer is the address of the caller's pointer, not room for text, and size is
    // not read. The pointer is stored only after the allocation succeeded, so on failure the
    // caller's variable keeps its old value.
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        target = static_cast<Char*>(LocalAlloc(LMEM_FIXED, bytes));
        if (target == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<Char**>(buffer) = target;
    } else if (text.size() + 1 > size) {
        // Nothing is copied when the text doesn't fit, not even a shortened part, so the buffer
        // keeps its old content.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(target, text.c_str(), bytes);
    return static_cast<DWORD>(text.size());
}

} // namespace

// The language id and the argument list have no names because nothing reads them: each language
// gets the same text and no insert is expanded.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list*) {
    std::string text;
    if (!LookUp(flags, source, messageId, text))
        return 0;
    return Deliver<char>(flags, text, buffer, size);
}

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPWSTR buffer, DWORD size,
                     va_list*) {
    std::string text;
    // LookUp reads source as narrow characters, so a wide string has to be converted first. A null
    // source is passed on unchanged, and LookUp then reports ERROR_INVALID_PARAMETER.
    if ((flags & FORMAT_MESSAGE_FROM_STRING) != 0 && source != nullptr) {
        text = zk3x::base::ToUtf8(static_cast<const wchar_t*>(source));
        source = text.c_str();
    }
    // Kept apart from text, because source may point into text's storage and must stay valid until
    // LookUp has copied it.
    std::string found;
    if (!LookUp(flags, source, messageId, found))
        return 0;
    // Converted before delivery, so the size check and the returned length count wide characters,
    // not UTF-8 bytes.
    return Deliver<wchar_t>(flags, zk3x::base::FromUtf8(found), buffer, size);
}

// Memory from the C heap. LMEM_ZEROINIT is the only flag looked at; without it the content is
// uninitialised.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // malloc(0) may return null, so a request for 0 bytes gets one byte and null means only that
    // memory ran out.
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    void* memory = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (memory == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return memory;
}

// Takes only memory from LocalAlloc, since free must be paired with malloc or calloc. Null is
// accepted and does nothing.
HLOCAL LocalFree(HLOCAL memory) {
    std::free(memory);
    return nullptr;
}
