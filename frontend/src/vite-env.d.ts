interface ImportMetaEnv {
  /** Origin of the maker's web service (update statistics), given to the build. */
  readonly VITE_QUORVALEX_UPDATE_ORIGIN?: string;
}

/** The program's release version, from the top CMakeLists.txt at build time. */
declare const __QUORVALEX_VERSION__: string;
