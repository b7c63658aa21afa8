#pragma once
// The relay's reads of what its clients send, checked by ClientFrames (client_frames.h): a read
// that brings a frame its client did not mask fails, as a broken connection does, and
// libwebsockets closes that connection, as RFC 6455 (5.1) has a server do. libwebsockets 4.1
// (Debian 12's) takes such a frame as any other, has no option to refuse it, and shows the
// relay no frame's header; so this process takes the reads it makes of a client's socket in
// place of the C library's recv and, under TLS, OpenSSL's SSL_read, and passes every other
// read through untouched. Only the relay's thread of libwebsockets reads.

namespace relay {

// Checks the reads of the client connection just accepted on the socket `fd`; `tls`: the
// client's bytes come through SSL_read, not recv.
void CheckClientReads(int fd, bool tls);
// The connection on `fd` is gone: its reads are no longer checked.
void StopCheckingClientReads(int fd);

}  // namespace relay
