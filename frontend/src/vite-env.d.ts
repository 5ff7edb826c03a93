interface ImportMetaEnv {
  /** Origin of the maker's web service (update statistics), given to the build. */
  readonly VITE_QUORVALEX_UPDATE_ORIGIN?: string;
}
