// The platform services that the editor, the drivers and the array programmer call. They stand in
// for the PC's BIOS keyboard, its text console, the port registers, the interval timer with its
// interrupt vector, and the processor's software delay loop. Which screen, keyboard, adapter and
// clock lie behind them is chosen once at start-up (console/platform.h).
//
// A stop asked for from outside the program (console/stop.h) leaves through these services: a
// port write, a delay or a key wait throws platform::Stopped, which the program's
// entry catches (app/stop.h). Nothing between needs to know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>

// Keyboard: 16-bit key codes, scan code in the high byte, character in the low byte.
std::uint16_t kbd_read();  // waits for the next keystroke and removes it
bool kbd_ready();          // a keystroke is waiting (it stays waiting)
// Ctrl-C is never a keystroke here: it asks for a stop at the next wait for a key.

// Text console of 80 x 25 cells; positions are (column, row) counted from (1, 1).
void con_clear();                   // every cell a space in the current attribute, cursor to (1, 1)
void con_goto(int column, int row);
void con_write(const char* text);   // code page 437 text at the cursor; the cursor follows it
void con_putc(char c);
void con_attr(std::uint8_t attr);   // background in the high nibble, foreground in the low one

// Port byte I/O: the parallel port at 0x378-0x37A, the interval timer at 0x40-0x43 and the
// interrupt controller's command port 0x20.
std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);

// Runs `routine(args...)` as one batch of the adapter's line changes, waits and reads: a
// routine in which no input steers a line, so that its reads only make its results. A back end
// whose every read is a round trip on a bus sends the whole routine in a few transfers instead;
// the routine does and returns the same. The routine may run twice, first with every input read
// as 0 and no line driven (console/batch.h).
void port_batched(void (*routine)(void*), void* context);
template <typename... P, typename... A>
void batched(void (*routine)(P...), A... args) {
  struct Call {
    void (*routine)(P...);
    std::tuple<P...> args;
  } call{routine, std::tuple<P...>(static_cast<P>(args)...)};
  port_batched([](void* c) {
    auto* bound = static_cast<Call*>(c);
    std::apply(bound->routine, bound->args);
  }, &call);
}

// Marks of the drivers in a batched routine: from port_nocut to port_cutok the adapter must not
// wait for the host (a programming pulse is on), so a back end that sends the routine in parts
// does not end a part there (console/batch.h). Outside a batch they do nothing.
void port_nocut();
void port_cutok();

// Interrupt vectors. Only vector 8 (the interval timer) is served.
using isr_t = void (*)();
isr_t irq_getvect(int vector);
void irq_setvect(int vector, isr_t handler);

// Waits for the next interrupt of the interval timer and runs the handler of vector 8, as a
// processor halted with interrupts enabled does.
void cpu_wait_irq();

// The processor's software delay loop: `passes` passes of a loop that counts down, each lasting
// 1/16000 ms (62.5 ns).
void cpu_delay_loop(std::uint32_t passes);

// Files: buffered byte streams opened by name, as the DOS stream functions open them ("rb" to
// read, "wb" to create or truncate, "ab" to append; all binary). At most four are open at once.
// "rb" opens regular files only: a folder, a FIFO or a device is refused at once, never waited on.
struct FileStream;
inline constexpr int file_end = -1;     // file_getc at the end of the file
inline constexpr int file_failed = -2;  // file_getc when the read itself failed
FileStream* file_open(const char* name, const char* openmode);  // null when it cannot be opened
int file_getc(FileStream* f);  // the next byte, file_end or file_failed
bool file_putc(FileStream* f, std::uint8_t byte);
bool file_seek(FileStream* f, std::uint32_t offset);  // from the start of the file
bool file_close(FileStream* f);  // false when what was written could not all be stored

// Saves: a file replaced whole or not at all (console/safe_write.h). file_save_begin makes a new
// file beside `name` (beside the file a link `name` points to) and holds it open; file_save_open
// with "wb" (from its start) or "ab" (at its end) then hands out that open file, never one found
// by name, and no other mode opens it. file_save_commit checks that it holds `size` bytes, gives
// it the old file's permissions and owner, stores it and puts it in the old file's place, the link
// kept; file_save_abort removes it. Both end the save. False when the file cannot be made or put in
// place, with errno set.
bool file_save_begin(const char* name);
FileStream* file_save_open(const char* openmode);  // null when no save is open
bool file_save_commit(std::uint32_t size);
void file_save_abort();
// The next save takes its name only while no file has it: its commit fails (and
// file_save_lost_name() says so) instead of replacing a file another program put there first.
void file_save_only_new();
bool file_save_lost_name();

// Names in folders. The longest path the file layer takes, terminator included.
inline constexpr std::size_t file_path_max = 4096;
// True when the folder holds an entry of that name, of any kind (a symbolic link counts as
// itself, whether or not it leads anywhere). Never opens the name, so it never blocks.
bool file_present(const char* name);
// The entries of `folder` whose names equal `name` when ASCII letters are compared without regard
// to case: their number, and the name of the first in `match` (cut to `size` bytes).
int file_foldmatch(const char* folder, const char* name, char* match, std::size_t size);
