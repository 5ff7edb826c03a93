// Release versions: major.minor.patch, each part "0" or 1 to 6 digits without a leading zero.
const RELEASE_VERSION = /^(0|[1-9]\d{0,5})\.(0|[1-9]\d{0,5})\.(0|[1-9]\d{0,5})$/;

export function isReleaseVersion(value: unknown): value is string {
  return typeof value === "string" && RELEASE_VERSION.test(value);
}

/** -1, 0 or 1; throws for anything but two release versions. */
export function compareVersions(a: string, b: string): -1 | 0 | 1 {
  if (!isReleaseVersion(a) || !isReleaseVersion(b)) throw new Error("Unsupported release version.");
  const left = a.split(".").map(Number);
  const right = b.split(".").map(Number);
  for (let i = 0; i < 3; i++) {
    if (left[i]! !== right[i]!) return left[i]! < right[i]! ? -1 : 1;
  }
  return 0;
}
