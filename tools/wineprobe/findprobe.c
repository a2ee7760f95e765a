/* findprobe: what FindFirstFile/FindNextFile yield for each pattern given.
 *
 *   findprobe.exe [-w] [-cd DIR] PATTERN...
 *
 * For every PATTERN prints a line "== PATTERN", then one line per entry
 * "ATTR<TAB>NAME" (attribute word in decimal), or "FAIL <GetLastError()>"
 * when the first call fails. -w uses the wide API (names printed as UTF-8,
 * needed for names outside the ANSI code page); the default is the ANSI API
 * (FindFirstFileA/FindNextFileA). -cd sets the working folder first (and may
 * be repeated between patterns). Build:
 *   x86_64-w64-mingw32-gcc -O1 -municode -o findprobe.exe findprobe.c
 */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static void put_utf8(const wchar_t* s) {
  char buf[4 * MAX_PATH + 1];
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, buf, sizeof buf, NULL, NULL);
  if (n <= 0) strcpy(buf, "<unconvertible>");
  fputs(buf, stdout);
}

static void probe_ansi(const wchar_t* wpattern) {
  char pattern[4 * MAX_PATH + 1];
  WideCharToMultiByte(CP_ACP, 0, wpattern, -1, pattern, sizeof pattern, NULL, NULL);
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) {
    printf("FAIL %lu\n", (unsigned long)GetLastError());
    return;
  }
  do printf("%lu\t%s\n", (unsigned long)data.dwFileAttributes, data.cFileName);
  while (FindNextFileA(h, &data));
  FindClose(h);
}

static void probe_wide(const wchar_t* pattern) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern, &data);
  if (h == INVALID_HANDLE_VALUE) {
    printf("FAIL %lu\n", (unsigned long)GetLastError());
    return;
  }
  do {
    printf("%lu\t", (unsigned long)data.dwFileAttributes);
    put_utf8(data.cFileName);
    putchar('\n');
  } while (FindNextFileW(h, &data));
  FindClose(h);
}

int wmain(int argc, wchar_t** argv) {
  int wide = 0;
  for (int i = 1; i < argc; ++i) {
    if (!wcscmp(argv[i], L"-w")) {
      wide = 1;
    } else if (!wcscmp(argv[i], L"-cd") && i + 1 < argc) {
      ++i;
      if (!SetCurrentDirectoryW(argv[i]))
        printf("CD FAIL %lu\n", (unsigned long)GetLastError());
    } else {
      fputs("== ", stdout);
      put_utf8(argv[i]);
      putchar('\n');
      if (wide)
        probe_wide(argv[i]);
      else
        probe_ansi(argv[i]);
    }
    fflush(stdout);
  }
  return 0;
}
