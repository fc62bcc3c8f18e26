// Message queues, as Windows has them: each thread that uses windows has one.
// Posted messages wait in it; sent messages are delivered to the receiving
// window's thread, which handles them inside GetMessage, PeekMessage or any
// wait that serves sends (a thread blocked in SendMessage serves sends
// addressed to it, so two threads that send to each other do not deadlock).
// Sent messages always come before posted ones; WM_QUIT comes when no posted
// message is left, before WM_PAINT and WM_TIMER, which are made only when the
// queue is otherwise empty. Windows of other processes of the user are
// reached over their process's socket: posts and sends with plain-number
// parameters cross, and WM_COPYDATA with its data block copied.
#pragma once

#include "platform/base/win_types.h"
#include "platform/window/window_messages.h"

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
inline constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// InSendMessageEx results.
inline constexpr DWORD ISMEX_NOSEND = 0x00000000u;
inline constexpr DWORD ISMEX_SEND = 0x00000001u;
inline constexpr DWORD ISMEX_REPLIED = 0x00000008u;

// hwnd filter of GetMessage / PeekMessage: null takes messages of every
// window of the thread and thread messages; (HWND)-1 only thread messages;
// a window takes that window's messages and its children's. WM_QUIT is
// returned whatever the filter. GetMessage returns 0 for WM_QUIT, -1 for an
// invalid filter window, else nonzero.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message is in the queue (serving sends meanwhile).
BOOL WaitMessage();

// Keyboard translation belongs to the input layer; until it is attached this
// does nothing and returns FALSE.
BOOL TranslateMessage(const MSG* msg);
// Calls the window's procedure; WM_TIMER with a TIMERPROC calls the
// procedure given to SetTimer (only for a timer this thread really has).
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);

// A null hwnd posts to the calling thread. HWND_BROADCAST posts to the
// top-level windows of this process. WM_COPYDATA and messages whose
// parameters are pointers can't be posted across processes
// (ERROR_MESSAGE_SYNC_ONLY).
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Waits until the window's thread has handled the message. A window that no
// longer exists, or whose thread or process has ended, fails at once: 0 with
// ERROR_INVALID_WINDOW_HANDLE. A message to another process whose parameters
// are pointers (other than WM_COPYDATA) fails with ERROR_INVALID_PARAMETER.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessage, but gives up after `timeoutMs` (0 with ERROR_TIMEOUT); with
// SMTO_ABORTIFHUNG it fails at once when the receiving thread has not looked
// at its queue for five seconds. Returns nonzero on success and stores the
// procedure's result in *result.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result);
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result);
// True while the calling thread handles a message sent by another thread or
// process.
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID reserved);
// Lets the sender of the message being handled go on with `result`.
BOOL ReplyMessage(LRESULT result);

// Waits for kernel objects or for input in the queue. With QS_SENDMESSAGE
// only (or any mask) incoming sends are served while waiting; returns
// WAIT_OBJECT_0 + count when a posted message (or, with QS_SENDMESSAGE
// alone, a send) arrived.
inline constexpr DWORD QS_KEY = 0x0001;
inline constexpr DWORD QS_MOUSEMOVE = 0x0002;
inline constexpr DWORD QS_MOUSEBUTTON = 0x0004;
inline constexpr DWORD QS_POSTMESSAGE = 0x0008;
inline constexpr DWORD QS_TIMER = 0x0010;
inline constexpr DWORD QS_PAINT = 0x0020;
inline constexpr DWORD QS_SENDMESSAGE = 0x0040;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs,
                                DWORD wakeMask);

// The time of the last message GetMessage returned, in GetTickCount units.
LONG GetMessageTime();
