#!/usr/bin/env python3
# The time from the command to the first frame of the live show, three runs a
# file: the program runs in a pseudo-terminal of 170 x 55 with SDL's dummy audio
# driver, and the first frame counts as arrived once the alternate screen is on
# and 3000 bytes of picture have followed. Esc, then TERM, end each run.
#
#   python3 bench/platform/start_to_first_frame.py build/src/app/vexmorine MUSIC...
import os, pty, sys, time, fcntl, termios, struct, select
def measure(args):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['SDL_AUDIODRIVER'] = 'dummy'
        os.environ['TERM'] = 'xterm-256color'
        os.execv(args[0], args)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 55, 170, 0, 0))
    start = time.monotonic(); data = b''; first = None
    while time.monotonic() - start < 10:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try: chunk = os.read(fd, 65536)
            except OSError: break
            data += chunk
            i = data.find(b'\x1b[?1049h')
            if i >= 0 and len(data) - i > 3000 and first is None:
                first = time.monotonic() - start
                break
    os.write(fd, b'\x1b')
    time.sleep(0.3)
    os.kill(pid, 15); os.waitpid(pid, 0)
    return first
for f in sys.argv[2:]:
    print(f, ['%.3f' % (measure([sys.argv[1], '--music', f]) or -1) for _ in range(3)])
