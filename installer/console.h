// console.h - setup's standard output and its pauses.
#ifndef KELSETUP_CONSOLE_H
#define KELSETUP_CONSOLE_H

namespace kelsetup {

// Prints to standard output, formatted as printf does. On a console the
// text is flushed at once, so that a prompt shows before its pause;
// otherwise it stays buffered until the process ends.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Reads one character from the buffered standard input; on a console it
// arrives when the user presses Enter. End of input counts as a character.
void pause();

} // namespace kelsetup

#endif
