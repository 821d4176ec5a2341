// What the Node command needs of its file system that emscripten's Node file system (NODERAWFS)
// does otherwise: access(2) as the system answers it. emscripten judges access from a file's
// mode bits alone, which refuses root, and anyone whose access the system grants another way,
// a file they may write; the program would then refuse a report the native one replaces.
mergeInto(LibraryManager.library, {
  __syscall_faccessat__deps: ['$SYSCALLS', '$NODEFS'],
  __syscall_faccessat: function (dirfd, path, amode, flags) {
    path = SYSCALLS.calculateAt(dirfd, SYSCALLS.getStr(path));
    try {
      fs.accessSync(path, amode);
      return 0;
    } catch (e) {
      if (!e.code) {
        throw e;
      }
      return -NODEFS.convertNodeCode(e);
    }
  },
});
