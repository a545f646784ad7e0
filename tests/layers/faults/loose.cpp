// A file in no folder.
