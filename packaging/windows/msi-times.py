#!/usr/bin/env python3
"""msi-times.py MSI EPOCH: sets the times in MSI's summary information (created, last
saved, last printed) to EPOCH (seconds since 1970), in place: wixl writes the moment it
ran, and a package built twice from the same sources must be the same bytes."""
import struct
import sys

import olefile

STREAM = "\x05SummaryInformation"
VT_FILETIME = 64


def main(path: str, epoch: int) -> None:
    filetime = (epoch + 11644473600) * 10_000_000  # 100 ns since 1601
    with olefile.OleFileIO(path, write_mode=True) as msi:
        data = bytearray(msi.openstream(STREAM).read())
        # A property set stream: a header, then one section (its offset at byte 44),
        # whose properties are (id, offset) pairs after its size and count.
        section = struct.unpack_from("<I", data, 44)[0]
        count = struct.unpack_from("<I", data, section + 4)[0]
        for index in range(count):
            _, offset = struct.unpack_from("<II", data, section + 8 + 8 * index)
            value = section + offset
            if struct.unpack_from("<I", data, value)[0] == VT_FILETIME:
                struct.pack_into("<Q", data, value + 4, filetime)
        msi.write_stream(STREAM, bytes(data))


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
