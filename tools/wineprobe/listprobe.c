/* listprobe: what a single-selection LISTBOX (LBS_NOTIFY) does with the user's
 * gestures. Fills a list with five entries, selects entry 2 by program (which
 * notifies nothing), sends each gesture as real input through SendInput, and
 * prints one line per gesture: the selected index afterwards and the
 * notifications the parent received (SELCHANGE, DBLCLK), "-" for none.
 * The navigation rows start from a freshly filled list with nothing selected
 * and press the key twice, printing the selection after each press. Build:
 *   x86_64-w64-mingw32-gcc -O1 -o listprobe.exe listprobe.c
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

enum { ENTRIES = 5, LIST_ID = 1 };

static HWND list;
static char notes[256];

static LRESULT CALLBACK parent_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && LOWORD(wp) == LIST_ID) {
    const char* note = HIWORD(wp) == LBN_SELCHANGE ? "SELCHANGE"
                       : HIWORD(wp) == LBN_DBLCLK  ? "DBLCLK"
                                                   : NULL;
    if (note && strlen(notes) + strlen(note) + 2 < sizeof notes) {
      if (*notes) strcat(notes, ",");
      strcat(notes, note);
    }
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(w, msg, wp, lp);
}

/* Runs the message loop until the input sent has been handled. */
static void settle(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  do {
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  } while ((LONG)(end - GetTickCount()) > 0);
}

static void send_input(INPUT* in, int n) {
  SendInput(n, in, sizeof *in);
  settle(200);
}

static void move_to(int x, int y) { /* client point of the list */
  POINT p = {x, y};
  ClientToScreen(list, &p);
  INPUT in = {.type = INPUT_MOUSE};
  in.mi.dx =
      (p.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy =
      (p.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  send_input(&in, 1);
}

static void key(WORD vk, BOOL up) {
  INPUT in = {.type = INPUT_KEYBOARD};
  in.ki.wVk = vk;
  in.ki.wScan = (WORD)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC);
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (vk == VK_END || vk == VK_HOME || vk == VK_DOWN) in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  send_input(&in, 1);
}

static void press(WORD vk) {
  key(vk, FALSE);
  key(vk, TRUE);
}

static void click(int x, int y, int times) {
  move_to(x, y);
  for (int i = 0; i < times; ++i) {
    INPUT in[2] = {{.type = INPUT_MOUSE}, {.type = INPUT_MOUSE}};
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof *in);
  }
  settle(200);
}

/* A list as the program leaves it after filling it; `selected` -1 for none. */
static void fill(int selected) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < ENTRIES; ++i) {
    char name[16];
    snprintf(name, sizeof name, "entry %d", i);
    SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)name);
  }
  if (selected >= 0) SendMessageA(list, LB_SETCURSEL, selected, 0);
  SetForegroundWindow(GetParent(list));
  SetFocus(list);
  settle(GetDoubleClickTime() + 100); /* no click of a gesture pairs with the one before */
  *notes = 0;
}

static void report(const char* gesture) {
  printf("%-28s selected=%ld notify=%s\n", gesture, (long)SendMessageA(list, LB_GETCURSEL, 0, 0),
         *notes ? notes : "-");
  fflush(stdout);
  *notes = 0;
}

int main(void) {
  WNDCLASSA wc = {.lpfnWndProc = parent_proc,
                  .hInstance = GetModuleHandleA(NULL),
                  .lpszClassName = "listprobe",
                  .hbrBackground = (HBRUSH)(COLOR_WINDOW + 1)};
  RegisterClassA(&wc);
  HWND parent = CreateWindowA("listprobe", "listprobe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                              400, NULL, NULL, wc.hInstance, NULL);
  list = CreateWindowA("LISTBOX", NULL, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY,
                       10, 10, 200, 300, parent, (HMENU)LIST_ID, wc.hInstance, NULL);
  settle(500);
  const int h = (int)SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
  const int below = ENTRIES * h + 40, x = 50, second = 2 * h + h / 2, fourth = 4 * h + h / 2;

  fill(2);
  click(x, below, 1);
  report("click below");
  fill(2);
  click(x, second, 1);
  report("click on the selected");
  fill(2);
  click(x, fourth, 1);
  report("click on entry 4");
  fill(2);
  key(VK_CONTROL, FALSE);
  click(x, second, 1);
  key(VK_CONTROL, TRUE);
  report("ctrl+click on the selected");
  fill(2);
  key(VK_CONTROL, FALSE);
  click(x, below, 1);
  key(VK_CONTROL, TRUE);
  report("ctrl+click below");
  fill(2);
  key(VK_CONTROL, FALSE);
  press(VK_SPACE);
  key(VK_CONTROL, TRUE);
  report("ctrl+space");
  fill(2);
  press(VK_SPACE);
  report("space");
  fill(2);
  click(x, below, 2);
  report("double-click below");
  fill(2);
  click(x, second, 2);
  report("double-click on the selected");

  const struct {
    WORD vk;
    const char* name;
  } nav[] = {{VK_END, "end"}, {VK_HOME, "home"}, {VK_DOWN, "down"}};
  for (int i = 0; i < 3; ++i) {
    char gesture[64];
    fill(-1);
    press(nav[i].vk);
    snprintf(gesture, sizeof gesture, "none selected, %s", nav[i].name);
    report(gesture);
    press(nav[i].vk);
    snprintf(gesture, sizeof gesture, "none selected, %s again", nav[i].name);
    report(gesture);
  }
  DestroyWindow(parent);
  return 0;
}
