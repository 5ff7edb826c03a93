// The release version of the program: the project version in the top CMakeLists.txt, the one
// place it is written. The page gets it at build time, so it cannot differ from the native side's.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const PROJECT_LINE = /^project\(quorvalex VERSION (\d+\.\d+\.\d+)\b/m;

export function projectVersion(frontendFolder: string): string {
  const found = PROJECT_LINE.exec(readFileSync(join(frontendFolder, "..", "CMakeLists.txt"), "utf8"));
  if (!found) throw new Error("The top CMakeLists.txt names no project version.");
  return found[1]!;
}
