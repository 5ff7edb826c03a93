// How a saved path is shown: extended-length prefixes of the other desktop's paths are
// dropped, every other path is shown as it is.

const UNC_PREFIX = "\\\\?\\UNC\\";
const DRIVE_PREFIX = /^\\\\\?\\[A-Za-z]:\\/;

export function displayPath(path: string): string {
  if (path.startsWith(UNC_PREFIX)) return "\\\\" + path.slice(UNC_PREFIX.length);
  if (DRIVE_PREFIX.test(path)) return path.slice(4);
  return path;
}
