/* Plays the antivirus scanner or sync client that opens every new file:
 *
 *   hold_new_file.exe REPORT HOLD_MS PROGRAM [ARGUMENT...]
 *
 * starts PROGRAM with its arguments and waits for a file ".zeverive-*.tmp"
 * to appear in the current directory. It first tries to open that file
 * without delete sharing, as a careless scanner would; then opens it as one
 * that shares everything and maps a view of it, which keeps the file from
 * being deleted, for HOLD_MS milliseconds. Each step writes a line to the
 * file REPORT. Ends with PROGRAM's exit status.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static FILE* report;

/* Under wine the suite names the program by its Linux path. */
static wchar_t* windows_path_of(const char* path)
{
    typedef wchar_t*(CDECL * converter)(const char*);
    converter to_dos =
        (converter)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name");
    if (path[0] == '/' && to_dos != NULL)
        return to_dos(path);
    const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, NULL, 0);
    wchar_t* wide = calloc((size_t)chars, sizeof *wide);
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, chars);
    return wide;
}

/* The command line for PROGRAM and its arguments, each one quoted. */
static wchar_t* command_line_of(int count, char** arguments)
{
    size_t chars = 1;
    for (int i = 0; i < count; ++i)
        chars += 4 * strlen(arguments[i]) + 32 + MAX_PATH;
    wchar_t* line = calloc(chars, sizeof *line);
    for (int i = 0; i < count; ++i) {
        wchar_t* argument = i == 0 ? windows_path_of(arguments[0]) : NULL;
        if (argument == NULL) {
            const int wide_chars = MultiByteToWideChar(CP_ACP, 0, arguments[i], -1, NULL, 0);
            argument = calloc((size_t)wide_chars, sizeof *argument);
            MultiByteToWideChar(CP_ACP, 0, arguments[i], -1, argument, wide_chars);
        }
        wcscat(line, i == 0 ? L"\"" : L" \"");
        wcscat(line, argument);
        wcscat(line, L"\"");
    }
    return line;
}

static int find_temporary(wchar_t* name)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(L".zeverive-*.tmp", &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    wcscpy(name, found.cFileName);
    FindClose(search);
    return 1;
}

/* A view needs bytes to map: tries until the file has some. */
static HANDLE map_view_of(const wchar_t* name, HANDLE program, void** view)
{
    for (;;) {
        const HANDLE file = CreateFileW(name, GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                        OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE) {
            fprintf(report, "shared open failed: error %lu\n", GetLastError());
            return NULL;
        }
        const HANDLE mapping = CreateFileMappingW(file, NULL, PAGE_READONLY, 0, 0, NULL);
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (mapping != NULL) {
            *view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            if (*view != NULL)
                return mapping;
            CloseHandle(mapping);
        }
        if (WaitForSingleObject(program, 1) == WAIT_OBJECT_0) {
            fprintf(report, "map failed: error %lu\n", error);
            return NULL;
        }
    }
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: hold_new_file.exe REPORT HOLD_MS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    report = fopen(argv[1], "wb");
    if (report == NULL)
        return 2;
    setvbuf(report, NULL, _IONBF, 0);
    const DWORD hold_ms = (DWORD)strtoul(argv[2], NULL, 10);

    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(NULL, command_line_of(argc - 3, argv + 3), NULL, NULL, TRUE, 0, NULL, NULL,
                        &startup, &process)) {
        fprintf(report, "can't start the program: error %lu\n", GetLastError());
        return 2;
    }

    wchar_t name[MAX_PATH];
    int found = 0;
    while (!(found = find_temporary(name)) && WaitForSingleObject(process.hProcess, 1) != WAIT_OBJECT_0)
        ;
    if (found) {
        const HANDLE careless = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            NULL, OPEN_EXISTING, 0, NULL);
        if (careless == INVALID_HANDLE_VALUE) {
            fprintf(report, "open without delete sharing: error %lu\n", GetLastError());
        } else {
            fprintf(report, "open without delete sharing: opened\n");
            Sleep(hold_ms);
            CloseHandle(careless);
        }
        void* view = NULL;
        const HANDLE mapping = map_view_of(name, process.hProcess, &view);
        if (mapping != NULL) {
            fprintf(report, "mapped\n");
            Sleep(hold_ms);
            UnmapViewOfFile(view);
            CloseHandle(mapping);
            fprintf(report, "released\n");
        }
    } else {
        fprintf(report, "no temporary file seen\n");
    }

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
