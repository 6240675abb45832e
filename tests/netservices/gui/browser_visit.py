"""Visits the web server with headless Chromium as a user would, driven through the DevTools
protocol on a pipe: opens a camera's live page, meets the login, tries a wrong and then the
right password in the page's own form, watches the live picture, waits while the program
restarts, and logs out. Prints what it saw as one JSON object for the test to judge.

usage: browser_visit.py BASE_URL PAGE PASSWORD RESTART_MARKER PROFILE_DIR [SCREENSHOT_DIR]
The test remakes the server once RESTART_MARKER exists."""

import base64
import json
import os
import select
import subprocess
import sys
import time

WAIT_SECONDS = 60


class Browser:
    def __init__(self, profile):
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()

        def give_pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile, "--window-size=800,800",
             "--remote-debugging-pipe", "about:blank"],
            pass_fds=(3, 4), preexec_fn=give_pipes,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.output = to_browser_write
        self.input = from_browser_read
        self.pending = b""
        self.events = []
        self.last_id = 0
        self.session = None

    def send(self, method, params=None, session=True):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.output, json.dumps(message).encode() + b"\0")
        return self.last_id

    def receive(self, deadline):
        while b"\0" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.input], [], [], left)[0]:
                raise TimeoutError("the browser did not answer")
            data = os.read(self.input, 1 << 16)
            if not data:
                raise EOFError("the browser went away")
            self.pending += data
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True):
        number = self.send(method, params, session)
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            message = self.receive(deadline)
            if message.get("id") == number:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.events.append(message["method"])

    def wait_for_event(self, name):
        deadline = time.monotonic() + WAIT_SECONDS
        while name not in self.events:
            message = self.receive(deadline)
            if "method" in message:
                self.events.append(message["method"])
        self.events.remove(name)

    def attach(self):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        self.call("Page.enable")

    def evaluate(self, expression, awaiting=False):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": awaiting})
        return result["result"].get("value")

    def navigate(self, url):
        self.events.clear()
        self.call("Page.navigate", {"url": url})
        self.wait_for_event("Page.loadEventFired")

    # Runs script, which makes the page go elsewhere, and waits until the new page has loaded.
    def leave_page(self, script):
        self.events.clear()
        self.evaluate(script)
        self.wait_for_event("Page.loadEventFired")

    # Waits for the page to come to a state, also across the page's own navigations (an
    # evaluation then fails while the old page goes).
    def wait_until(self, expression):
        deadline = time.monotonic() + WAIT_SECONDS
        while True:
            try:
                if self.evaluate(expression):
                    return
            except RuntimeError:
                pass
            if time.monotonic() > deadline:
                raise TimeoutError("never true: " + expression)
            time.sleep(0.1)

    def screenshot(self, folder, name):
        if folder:
            data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
            with open(os.path.join(folder, name + ".png"), "wb") as file:
                file.write(base64.b64decode(data))

    def close(self):
        self.process.kill()
        self.process.wait()


WHERE = "location.pathname + location.search"
SUBMIT = ("document.getElementById('Password').value = {password};"
          "document.querySelector('form').requestSubmit();")
# Resolves once the live picture has loaded twice with different pixels, with a checksum of
# each picture seen and the sizes the page declares and the picture has.
WATCH_PICTURE = """new Promise(function(resolve) {
    var picture = document.getElementById("live");
    var sums = [];
    picture.addEventListener("load", function() {
        var canvas = document.createElement("canvas");
        canvas.width = picture.naturalWidth;
        canvas.height = picture.naturalHeight;
        var context = canvas.getContext("2d");
        context.drawImage(picture, 0, 0);
        var pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
        var sum = 0;
        for (var i = 0; i < pixels.length; ++i) {
            sum = (sum * 31 + pixels[i]) >>> 0;
        }
        sums.push(sum);
        if (new Set(sums).size >= 2) {
            resolve({sums: sums, declared: [picture.width, picture.height],
                     natural: [picture.naturalWidth, picture.naturalHeight]});
        }
    });
})"""


def main():
    base, page, password, marker, profile = sys.argv[1:6]
    screenshots = sys.argv[6] if len(sys.argv) > 6 else ""
    seen = {}
    browser = Browser(profile)
    try:
        browser.attach()
        browser.navigate(base + page)
        seen["asked"] = browser.evaluate(WHERE)
        browser.screenshot(screenshots, "login")

        browser.leave_page(SUBMIT.format(password=json.dumps(password + "-wrong")))
        seen["refused"] = browser.evaluate(WHERE)
        seen["refusedMessage"] = browser.evaluate(
            "document.getElementById('refused').hidden ? '' : "
            "document.getElementById('refused').textContent")
        browser.screenshot(screenshots, "login-refused")

        browser.leave_page(SUBMIT.format(password=json.dumps(password)))
        seen["landed"] = browser.evaluate(WHERE)
        seen["picture"] = browser.evaluate(WATCH_PICTURE, awaiting=True)
        browser.screenshot(screenshots, "live")

        # The start page: every camera, and the reason of one that has no picture.
        browser.navigate(base + "/index.htm")
        browser.wait_until("document.querySelectorAll('.reason')[1].textContent != ''")
        seen["reasons"] = browser.evaluate(
            "Array.from(document.querySelectorAll('.reason')).map(r => r.textContent)")
        browser.screenshot(screenshots, "index")
        browser.navigate(base + page)

        open(marker, "w").close()
        browser.wait_until("location.pathname == '/login.htm' && document.readyState == 'complete'")
        seen["afterRestart"] = browser.evaluate(WHERE)

        browser.leave_page(SUBMIT.format(password=json.dumps(password)))
        seen["landedAgain"] = browser.evaluate(WHERE)

        browser.navigate(base + "/logout.htm")
        seen["loggedOut"] = browser.evaluate(WHERE)
        browser.navigate(base + page)
        seen["afterLogout"] = browser.evaluate(WHERE)
    except Exception as error:  # the test shows what went wrong beside what was seen
        seen["error"] = repr(error)
    finally:
        browser.close()
    print(json.dumps(seen))


if __name__ == "__main__":
    main()
