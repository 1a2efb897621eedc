// The teacher's part of the worker: a class as labgen writes it, zipped with its key. Only the
// teacher's page carries it (with the engine built with the key).

import { ZipWriter } from "./zip.js";
import { decoded, labIndex, nameOf, operations, running, textOf, utf8, withBytes } from "./worker.js";

operations.batch = (M, { lab, list, year, fullNames }) => {
  const index = labIndex(lab);
  const zip = new ZipWriter();
  const failed = [];
  const current = running();
  current.files = 0;
  current.onFile = (name, bytes) => {
    current.files++;
    zip.add(name, bytes);
  };
  current.onKey = (name, bytes) => zip.add(name, bytes);
  current.onFailed = (variant, number) => {
    current.files++;
    failed.push([variant, number]);
  };
  const status = withBytes(M, utf8(list), (p, n) =>
    M._lab_batch(index, year, fullNames ? 1 : 0, p, n));
  if (status === -1) return { refused: { list: decoded(textOf(M)) } };
  if (status === -3) throw new RangeError(`lab ${lab}, year ${year}: use a year from 1 to 9999`);
  if (status === -2) {
    const [more, ...variants] = decoded(textOf(M)).split(" ").map(Number);
    return { refused: { clash: { name: nameOf(M), variants, more } } };
  }
  return {
    result: { name: `${lab}_${year}.zip`, bytes: zip.bytes(), files: current.files - failed.length, failed },
  };
};
