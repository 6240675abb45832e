"""An SMTP server for the tests: aiosmtpd on 127.0.0.1 with a port the system chooses, or on
the address and port SMTP_PEER_ADDRESS names ("127.0.0.2:25").

usage: smtp_peer.py OUTDIR [CERT KEY]

Prints the port on the first line of stdout. Every accepted message i is written to
OUTDIR/mail<i>.eml (the data as received, dots undone) and OUTDIR/mail<i>.env (MAIL FROM, then
one accepted RCPT TO per line); both are written under another name and renamed, the .eml last,
so a test that sees mail<i>.eml reads the whole mail and its envelope. AUTH LOGIN accepts "user" with "secret" and works without TLS.
Recipients starting with "refused" get 550. With CERT and KEY the server offers STARTTLS; every
command it saw is appended to OUTDIR/commands.txt.
"""
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

outdir = sys.argv[1]
tls_context = None
if len(sys.argv) > 3:
    tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls_context.load_cert_chain(sys.argv[2], sys.argv[3])

count = 0


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refused"):
            return "550 5.1.1 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        stem = f"{outdir}/mail{count}"
        with open(f"{stem}.env.part", "w") as f:
            f.write(envelope.mail_from + "\n")
            for rcpt in envelope.rcpt_tos:
                f.write(rcpt + "\n")
        os.replace(f"{stem}.env.part", f"{stem}.env")
        with open(f"{stem}.eml.part", "wb") as f:
            f.write(envelope.original_content)
        os.replace(f"{stem}.eml.part", f"{stem}.eml")
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == b"user"
          and auth_data.password == b"secret")
    return AuthResult(success=ok, handled=False)


class LoggingHandler(Handler):
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        log("EHLO tls" if session.ssl else "EHLO clear")
        session.host_name = hostname
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        log("MAIL tls" if session.ssl else "MAIL clear")
        envelope.mail_from = address
        return "250 OK"


def log(line):
    with open(f"{outdir}/commands.txt", "a") as f:
        f.write(line + "\n")


async def main():
    host, port = os.environ.get("SMTP_PEER_ADDRESS", "127.0.0.1:0").rsplit(":", 1)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(LoggingHandler(), hostname="peer.test", authenticator=authenticator,
                     auth_require_tls=False, tls_context=tls_context, require_starttls=False,
                     decode_data=False),
        host, int(port))
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
