/*
 * Validates and names invoke kinds.
 */
#include "platform/automation/dispatch_types.h"

namespace zk3x::automation {

// The kinds are single flag bits, so a combination such as 3 (1 | 2) is refused.
bool IsKnownInvokeKind(std::uint8_t code) {
    return code == 1 || code == 2 || code == 4;
}

const char* InvokeKindName(InvokeKind kind) {
    switch (kind) {
    case InvokeKind::Method:
        return "method";
    case InvokeKind::PropertyGet:
        return "get";
    case InvokeKind::PropertyPut:
        return "put";
    }
    return "?";
}

} // namespace zk3x::automation
