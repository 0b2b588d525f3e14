// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// A full rewrite of a document that copies the bytes of every object it has not changed
// straight from the file it was opened from, instead of parsing and printing every object the
// way MuPDF's writer does. Objects nothing reaches from the trailer are left out (their numbers
// become free entries); numbers are kept. An unchanged object inside an object stream stays
// there, and the object stream is copied with it: the file keeps its object streams (and its
// size), and its table is then a cross-reference stream. Changed objects and anything that does
// not read back cleanly are printed by MuPDF (and encrypted here, for an encrypted document).
// The objects go to the file as they are written; the result is not linearized.

#include <QByteArray>
#include <QString>

class KFzDocument;

class KFzFullWriter final
{
public:
    // Whether `doc` can be written this way: opened from bytes in memory, not repaired (offsets
    // found by a repair scan are guesses), unless it is encrypted: then every object of it is
    // printed, since MuPDF's writer cannot keep its encryption. An encrypted document keeps its
    // encryption: the encryption dictionary and /ID are written as they are, copied objects
    // keep the bytes encrypted for their own number, and printed ones are encrypted with the
    // file's key.
    static bool canWrite(KFzDocument& doc);
    // Writes `doc` as it is now into the file `path` (created or truncated). The document is
    // not changed. False when the document cannot be written this way (see canWrite; also when
    // an object it reaches cannot be read); the file may then hold a part of it. Throws KFzError
    // (and std::bad_alloc) when writing fails.
    static bool write(KFzDocument& doc, const QString& path);

    // Whether the document's state can be written as the bytes it was opened from followed by
    // one update (see appendUpdate): read from a file or bytes, not repaired.
    static bool canAppendUpdate(KFzDocument& doc);
    // Writes into the file `path` (created or truncated) the bytes `doc` was opened from, then
    // one incremental update with every object changed since (printed by MuPDF, encrypted with
    // the file's key for an encrypted document) and one cross-reference section of the kind the
    // file ends with (a stream after a stream), its subsections joined across short gaps. The
    // bytes go to the file as they are written. The document is not changed. Returns the
    // number of original bytes the file begins with. Throws KFzError (and std::bad_alloc) when
    // writing fails.
    static unsigned long long appendUpdate(KFzDocument& doc, const QString& path);
    // The same, into memory.
    static QByteArray updateBytes(KFzDocument& doc);

    KFzFullWriter() = delete;
};
