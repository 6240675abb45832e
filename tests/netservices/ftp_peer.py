"""An FTP server for the tests: pyftpdlib on 127.0.0.1 with a port the system chooses.

usage: ftp_peer.py ROOT [UPLOAD_BYTES_PER_SECOND]

Prints the port on the first line of stdout. "user" with password "secret" may do everything
in ROOT; "reader" with password "secret" may only list and read it. With a rate, uploads are
received at no more than that many bytes per second. When a file named "silent" lies in ROOT,
the next STOR is never answered, nor anything after it on that connection (the file is removed,
so the next connection is served again): a server that stops answering in the middle of a run.
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

logging.disable(logging.CRITICAL)

root = sys.argv[1]
authorizer = DummyAuthorizer()
authorizer.add_user("user", "secret", root, perm="elradfmwMT")
authorizer.add_user("reader", "secret", root, perm="elr")


class Handler(FTPHandler):
    silent = False

    def ftp_STOR(self, file, mode="w"):
        marker = os.path.join(root, "silent")
        if os.path.exists(marker):
            os.remove(marker)
            self.silent = True
            return None
        return super().ftp_STOR(file, mode)

    def pre_process_command(self, line, cmd, arg):
        if not self.silent:
            super().pre_process_command(line, cmd, arg)


Handler.authorizer = authorizer
if len(sys.argv) > 2:
    class Throttled(ThrottledDTPHandler):
        pass

    Throttled.read_limit = int(sys.argv[2])
    Handler.dtp_handler = Throttled

server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
