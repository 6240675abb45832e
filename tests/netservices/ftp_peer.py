"""An FTP server for the tests: pyftpdlib on 127.0.0.1 with a port the system chooses.

usage: ftp_peer.py ROOT [UPLOAD_BYTES_PER_SECOND]

Prints the port on the first line of stdout. "user" with password "secret" may do everything
in ROOT; "reader" with password "secret" may only list and read it. With a rate, uploads are
received at no more than that many bytes per second.
"""
import logging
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
    pass


Handler.authorizer = authorizer
if len(sys.argv) > 2:
    class Throttled(ThrottledDTPHandler):
        pass

    Throttled.read_limit = int(sys.argv[2])
    Handler.dtp_handler = Throttled

server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
