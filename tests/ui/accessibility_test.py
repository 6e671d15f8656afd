#!/usr/bin/python3
"""The call window as a screen reader sees it, read from outside the process over AT-SPI.

Run inside a session bus of its own (dbus-run-session): starts a private X server, the accessibility
bus and the program on the simulated engine with users who mute and talk, then reads the accessible
tree with pyatspi and drives it as a screen reader user would (the Press action). Prints the tree.
Usage: dbus-run-session -- tests/ui/accessibility_test.py QUELVOVIDEO_EXECUTABLE
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

SCENARIO = {"events": [
    {"at": 0.3, "type": "join", "uid": 1001},
    {"at": 0.4, "type": "video", "uid": 1001},
    {"at": 0.5, "type": "join", "uid": 1002},
    {"at": 0.6, "type": "video", "uid": 1002},
    {"at": 1.0, "type": "mute_audio", "uid": 1001},
    {"at": 1.0, "type": "speaking", "uid": 1002, "level": 180},
]}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def wait_for(condition, seconds=30):
    """Polls condition until it holds or the bound passes; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.1)


def walk(accessible):
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "QuelvoVideo":
            return app
    return None


def find(root, role, name):
    for accessible in walk(root):
        if accessible.getRole() == role and accessible.name == name:
            return accessible
    return None


def has_state(accessible, state):
    return accessible.getState().contains(state)


def press(accessible):
    actions = accessible.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) == "Press":
            return actions.doAction(i)
    return False


def dump(accessible, depth=0):
    states = [pyatspi.stateToString(s) for s in (pyatspi.STATE_CHECKED, pyatspi.STATE_PRESSED,
                                                    pyatspi.STATE_FOCUSABLE) if has_state(accessible, s)]
    description = f" ({accessible.description})" if accessible.description else ""
    print("  " * depth + f"{accessible.getRoleName()} '{accessible.name}'{description} {' '.join(states)}")
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None and has_state(child, pyatspi.STATE_SHOWING):
            dump(child, depth + 1)


def visible_windows(display, pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True,
                           env=dict(os.environ, DISPLAY=display))
    return found.stdout.split()


def start_x_server():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as display:
        number = display.readline().strip()
    return server, ":" + number


def main():
    executable = sys.argv[1]
    x_server, display = start_x_server()
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stderr=subprocess.DEVNULL)
    scenario = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
    json.dump(SCENARIO, scenario)
    scenario.close()
    environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QUELVO_ENGINE="sim",
                       QUELVO_SIM_SCENARIO=scenario.name, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = subprocess.Popen([executable, "Weekly call", "a11y", "7", "test-app"], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        app = wait_for(application)
        check(app is not None, "the program is on the accessibility bus")
        if app is None:
            return
        window = wait_for(lambda: find(app, pyatspi.ROLE_FILLER, "Weekly call"))
        check(window is not None, "the call window is named by its title")

        names = ["Stop camera", "Mute microphone", "Silence everyone", "Hang up", "Share the desktop", "Full screen",
                 "Chat", "More"]
        buttons = {name: wait_for(lambda name=name: find(app, pyatspi.ROLE_PUSH_BUTTON, name), 10) for name in names}
        for name, button in buttons.items():
            check(button is not None, f"a push button '{name}'")
        # Qt 6.4's bridge tells no "checkable" state: a toggle shows as checked and pressed while on.

        microphone = buttons["Mute microphone"]
        if microphone is not None:
            check(not has_state(microphone, pyatspi.STATE_CHECKED), "the microphone starts unmuted")
            check(press(microphone), "the microphone button can be pressed")
            check(wait_for(lambda: has_state(microphone, pyatspi.STATE_CHECKED) and
                           has_state(microphone, pyatspi.STATE_PRESSED), 10),
                  "pressed, the microphone button is checked and pressed (muted)")
            check(not has_state(buttons["Stop camera"], pyatspi.STATE_CHECKED), "the camera stays on")

        own = wait_for(lambda: find(app, pyatspi.ROLE_IMAGE, "Your video"), 10)
        check(own is not None, "the local surface is a picture named 'Your video'")
        muted = wait_for(lambda: find(app, pyatspi.ROLE_IMAGE, "Video of 1001"), 10)
        check(muted is not None and wait_for(lambda: "microphone muted" in muted.description, 10),
              "user 1001's surface says its microphone is muted")
        talking = wait_for(lambda: find(app, pyatspi.ROLE_IMAGE, "Video of 1002"), 10)
        check(talking is not None and wait_for(lambda: "speaking" in talking.description, 10),
              "user 1002's surface says it is speaking")

        if buttons["More"] is not None:
            # The menu is Qt's own (its items are told as they are selected, not listed in the tree):
            # chosen with the keys, as a screen reader user does.
            windows = len(visible_windows(display, program.pid))
            press(buttons["More"])
            check(wait_for(lambda: len(visible_windows(display, program.pid)) > windows, 10), "the More menu opens")
            subprocess.run(["xdotool", "key", "--delay", "100", "Down", "Down", "Return"],
                           env=dict(os.environ, DISPLAY=display), check=False)
            dialog_list = wait_for(lambda: find(app, pyatspi.ROLE_COMBO_BOX, "Microphone"), 10)
            check(dialog_list is not None, "the device dialog's microphone list is a named drop-down")
            slider = wait_for(lambda: find(app, pyatspi.ROLE_SLIDER, "Microphone Volume"), 10)
            check(slider is not None and slider.queryValue().maximumValue == 255,
                  "the microphone volume is a slider with its range")
        print("The accessible tree:")
        dump(app)
    finally:
        program.terminate()
        try:
            program.wait(30)
        except subprocess.TimeoutExpired:
            program.kill()
        bus.terminate()
        x_server.terminate()
        os.unlink(scenario.name)
    if failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
