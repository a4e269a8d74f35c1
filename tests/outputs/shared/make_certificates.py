"""Server certificates for the certificate-check tests, written to the folder given: ca.pem (the
test's own authority, which the test trusts) and, each with its key (<kind>.key), good.pem,
expired.pem, not-yet-valid.pem, other-host.pem (made out to 127.0.0.9), self-signed.pem and
unknown-issuer.pem (signed by an authority nobody trusts). Every server certificate but
other-host is made out to 127.0.0.1. Prints "READY" when done."""
import datetime
import ipaddress
import os
import sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def name(text):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, text)])


def write(folder, base, cert, key):
    with open(os.path.join(folder, base + ".pem"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    if key is not None:
        with open(os.path.join(folder, base + ".key"), "wb") as f:
            f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.TraditionalOpenSSL,
                                      serialization.NoEncryption()))


def authority(subject, now):
    key = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder().subject_name(name(subject)).issuer_name(name(subject))
            .public_key(key.public_key()).serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1)).not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    return cert, key


def server(issuer_cert, issuer_key, address, before, after, self_signed=False):
    key = ec.generate_private_key(ec.SECP256R1())
    builder = (x509.CertificateBuilder().subject_name(name(address))
               .issuer_name(name(address) if self_signed else issuer_cert.subject)
               .public_key(key.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(before).not_valid_after(after)
               .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address(address))]),
                              critical=False))
    return builder.sign(key if self_signed else issuer_key, hashes.SHA256()), key


def main():
    folder = sys.argv[1]
    now = datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None)
    day = datetime.timedelta(days=1)
    ca, ca_key = authority("Kestrune Test Authority", now)
    stranger, stranger_key = authority("Unknown Authority", now)
    write(folder, "ca", ca, None)
    kinds = {
        "good": server(ca, ca_key, "127.0.0.1", now - day, now + day),
        "expired": server(ca, ca_key, "127.0.0.1", now - 3 * day, now - day),
        "not-yet-valid": server(ca, ca_key, "127.0.0.1", now + day, now + 3 * day),
        "other-host": server(ca, ca_key, "127.0.0.9", now - day, now + day),
        "self-signed": server(None, None, "127.0.0.1", now - day, now + day, self_signed=True),
        "unknown-issuer": server(stranger, stranger_key, "127.0.0.1", now - day, now + day),
    }
    for kind, (cert, key) in kinds.items():
        write(folder, kind, cert, key)
    print("READY", flush=True)


if __name__ == "__main__":
    main()
