"""A TLS front for a plain HTTP server on 127.0.0.1: each connection's bytes relayed both ways.
Usage: tlsfront.py CERT KEY BACKEND_PORT READY_FILE"""
import socket, ssl, sys, threading

cert, key, backend, ready = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
with open(ready, "w") as f:
    f.write(str(listener.getsockname()[1]))


def pipe(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    finally:
        for s in (a, b):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(raw):
    try:
        tls = ctx.wrap_socket(raw, server_side=True)
    except (ssl.SSLError, OSError):
        raw.close()
        return
    back = socket.create_connection(("127.0.0.1", backend))
    threading.Thread(target=pipe, args=(back, tls), daemon=True).start()
    pipe(tls, back)


while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
