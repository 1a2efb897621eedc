// A zip archive of stored (uncompressed) files with their CRC-32, as every unzip tool and
// operating system reads it. The data files are a few kilobytes each, so compression would
// save little; storing keeps the archive's files byte for byte what was handed in.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// CRC-32 (the polynomial of zip, gzip and PNG): crc32 of the bytes of "123456789" is 0xcbf43926.
export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The MS-DOS date and time fields of a local date (two-second steps, years from 1980).
function dosDateTime(date) {
  const year = Math.min(Math.max(date.getFullYear(), 1980), 2107);
  return {
    time: (date.getHours() << 11) | (date.getMinutes() << 5) | (date.getSeconds() >> 1),
    day: ((year - 1980) << 9) | ((date.getMonth() + 1) << 5) | date.getDate(),
  };
}

// Collects files and writes the archive. Names are the programs' file names, under a student's
// folder for a roster ("Иванов И.И/Lab_1_07.txt"): a name that is not ASCII is marked as UTF-8
// (flag bit 11), as unzip tools, Windows and macOS read it.
export class ZipWriter {
  constructor(date = new Date()) {
    this.entries = [];
    this.stamp = dosDateTime(date);
  }

  add(name, bytes) {
    this.entries.push({ name: new TextEncoder().encode(name), utf8: /[^\x00-\x7f]/.test(name), bytes,
                        crc: crc32(bytes) });
  }

  // The whole archive as one Uint8Array: each local header with its data, then the central
  // directory and its end record. More than 65535 files (a whole year of variants with the
  // key) take zip64's end records too, whose counts are 64-bit; the archive's offsets stay
  // below 4 GiB (a year of files is some tens of megabytes), so no entry needs zip64's fields.
  bytes() {
    const many = this.entries.length > 0xffff;
    let size = 22 + (many ? 56 + 20 : 0);
    for (const e of this.entries) size += 30 + e.name.length + e.bytes.length + 46 + e.name.length;
    if (size > 0xffffffff) throw new RangeError("a zip of more than 4 GiB");
    const out = new Uint8Array(size);
    const view = new DataView(out.buffer);
    let at = 0;
    const u16 = (v) => { view.setUint16(at, v, true); at += 2; };
    const u32 = (v) => { view.setUint32(at, v >>> 0, true); at += 4; };
    const u64 = (v) => { view.setBigUint64(at, BigInt(v), true); at += 8; };
    const put = (b) => { out.set(b, at); at += b.length; };
    // Fields shared by a local header and its central directory entry, from "version needed".
    const common = (e) => {
      u16(10); u16(e.utf8 ? 0x0800 : 0); u16(0);  // version 1.0, the name's flag, stored
      u16(this.stamp.time); u16(this.stamp.day);
      u32(e.crc); u32(e.bytes.length); u32(e.bytes.length);
      u16(e.name.length); u16(0);  // no extra field
    };
    for (const e of this.entries) {
      e.offset = at;
      u32(0x04034b50);
      common(e);
      put(e.name);
      put(e.bytes);
    }
    const directory = at;
    for (const e of this.entries) {
      u32(0x02014b50);
      u16(0x031e);  // made by: version 3.0, Unix
      common(e);
      u16(0); u16(0); u16(0);  // comment, disk, internal attributes
      u32(0o100644 << 16);     // a regular file, rw-r--r--
      u32(e.offset);
      put(e.name);
    }
    const directorySize = at - directory;
    if (many) {
      const record = at;
      u32(0x06064b50); u64(44);  // zip64 end record and the size of what follows
      u16(0x032d); u16(45);      // made by and needed: version 4.5, which has zip64
      u32(0); u32(0);            // this disk, the directory's disk
      u64(this.entries.length); u64(this.entries.length);
      u64(directorySize); u64(directory);
      u32(0x07064b50); u32(0); u64(record); u32(1);  // its locator: disk, offset, disks
    }
    const count = Math.min(this.entries.length, 0xffff);  // 0xffff: read zip64's count
    u32(0x06054b50);
    u16(0); u16(0);
    u16(count); u16(count);
    u32(directorySize); u32(directory);
    u16(0);
    return out;
  }
}
