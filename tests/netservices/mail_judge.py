"""Parses a mail message with Python's email package and writes what it found.

usage: mail_judge.py MESSAGE OUTDIR

OUTDIR/header.txt gets "Field: value" lines of the decoded header (Date as ISO 8601 with its
offset, addresses as "name <address>" joined by " | "). Every leaf part i gets OUTDIR/part<i>.txt
("content-type", "filename", "charset", "transfer-encoding" lines) and OUTDIR/part<i>.bin with its
decoded content. Exits 1, naming the defects, when the parser reports any.
"""
import email
import email.policy
import email.utils
import sys

message_path, outdir = sys.argv[1], sys.argv[2]
with open(message_path, "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)

defects = list(message.defects)
for part in message.walk():
    defects.extend(part.defects)
if defects:
    print("defects:", defects)
    sys.exit(1)


def addresses(field):
    values = message.get_all(field) or []
    found = []
    for _, address in email.utils.getaddresses([str(v) for v in values]):
        found.append(address)
    return " | ".join(found)


def names(field):
    header = message[field]
    if header is None:
        return ""
    return " | ".join(f"{a.display_name} <{a.addr_spec}>" for a in header.addresses)


with open(f"{outdir}/header.txt", "w", encoding="utf-8") as out:
    out.write(f"From: {addresses('From')}\n")
    out.write(f"To: {names('To')}\n")
    out.write(f"Cc: {names('Cc')}\n")
    out.write(f"Subject: {message['Subject']}\n")
    out.write(f"Date: {message['Date'].datetime.isoformat()}\n")
    out.write(f"X-Mailer: {message['X-Mailer']}\n")
    out.write(f"Content-Type: {message.get_content_type()}\n")

index = 0
for part in message.walk():
    if part.is_multipart():
        continue
    with open(f"{outdir}/part{index}.txt", "w", encoding="utf-8") as out:
        out.write(f"{part.get_content_type()}\n")
        out.write(f"{part.get_filename() or ''}\n")
        out.write(f"{part.get_content_charset() or ''}\n")
        out.write(f"{part.get('Content-Transfer-Encoding', '')}\n")
    with open(f"{outdir}/part{index}.bin", "wb") as out:
        out.write(part.get_payload(decode=True) or b"")
    index += 1
