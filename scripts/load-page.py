#!/usr/bin/env python3
"""Loads a page in headless Chromium, waits until it has concluded, prints its DOM.

A page concludes when the data-verdict attribute of its #verdict element
leaves "pending". The wait is in real time, so a slow machine only makes the
check slower: --virtual-time-budget would cut a long computation short and
write out a page that is still working.

Chromium is driven over the DevTools protocol on a pipe (fds 3 and 4,
--remote-debugging-pipe): no port is opened and only the standard library
is needed.

  load-page.py URL CHROMIUM_LOG [TIMEOUT_SECONDS]
"""
import fcntl
import json
import os
import subprocess
import sys
import tempfile
import time

POLL_SECONDS = 0.2
VERDICT = "document.getElementById('verdict')?.dataset.verdict ?? 'pending'"


def move_above_9(fd):
    high = fcntl.fcntl(fd, fcntl.F_DUPFD, 10)
    os.close(fd)
    return high


class Browser:
    def __init__(self, log):
        self.profile = tempfile.TemporaryDirectory()
        # Chromium reads commands from fd 3 and writes replies to fd 4.
        commands_read, self.commands = os.pipe()
        self.replies, replies_write = os.pipe()
        # The shell moves chromium's ends onto 3 and 4; above 9 they cannot be
        # 3 or 4 already, which the moves would clobber.
        commands_read = move_above_9(commands_read)
        replies_write = move_above_9(replies_write)
        self.process = subprocess.Popen(
            ["bash", "-c", f'exec "$@" 3<&{commands_read} 4>&{replies_write} '
                   f'{commands_read}<&- {replies_write}>&-', "chromium",
             "chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--remote-debugging-pipe",
             f"--user-data-dir={self.profile.name}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            pass_fds=(commands_read, replies_write))
        os.close(commands_read)
        os.close(replies_write)
        self.buffer = b""
        self.next_id = 0

    def call(self, method, session=None, **params):
        """Sends one command and returns its result; events in between are skipped."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read_message()
            if reply.get("id") != self.next_id:
                continue
            if "error" in reply:
                raise RuntimeError(f"{method}: {reply['error'].get('message')}")
            return reply["result"]

    def read_message(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.replies, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed its DevTools pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.replies)
        self.profile.cleanup()


def evaluate(browser, session, expression):
    result = browser.call("Runtime.evaluate", session, expression=expression,
                          returnByValue=True)
    return result["result"].get("value")


def verdict(browser, session):
    # While the page navigates, its context may be gone for a moment.
    try:
        return evaluate(browser, session, VERDICT)
    except RuntimeError as error:
        if "context" in str(error).lower():
            return "pending"
        raise


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: load-page.py URL CHROMIUM_LOG [TIMEOUT_SECONDS]")
    url, log_path = sys.argv[1], sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) == 4 else 300.0
    with open(log_path, "w") as log:
        browser = Browser(log)
        try:
            target = browser.call("Target.createTarget", url=url)["targetId"]
            session = browser.call("Target.attachToTarget", targetId=target,
                                   flatten=True)["sessionId"]
            deadline = time.monotonic() + timeout
            while verdict(browser, session) == "pending":
                if time.monotonic() > deadline:
                    print(f"load-page: {url} had not concluded after {timeout:g} s",
                          file=sys.stderr)
                    break
                time.sleep(POLL_SECONDS)
            # A page that has not concluded is written out as it is: its
            # verdict says "pending" and the caller reports that.
            print(evaluate(browser, session, "document.documentElement.outerHTML"))
        finally:
            browser.close()


if __name__ == "__main__":
    main()
