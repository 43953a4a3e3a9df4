"""The scripts' one way of answering their command line, as tools/ToolUsage.h does for the programs.

Before anything is read or written: "--help" or "-h" among the arguments prints the usage on standard
output and exits with 0; an argument that starts with "-" ("-help", "--HELP", "--help=x", "-") or a
count of arguments the script does not take is wrong use: the usage goes to standard error and the
exit status is 2. A near miss of an option must not become the name of a file to write.

What they write goes through write_file, as tools/ToolOutput.h does it for the programs.
"""
import errno
import os
import sys


def answer(usage, counts, arguments=None):
    """Returns the arguments when the script goes on; `counts` are the numbers of them it takes."""
    arguments = sys.argv[1:] if arguments is None else arguments
    if any(argument in ('-h', '--help') for argument in arguments):
        sys.stdout.write(usage)
        sys.exit(0)
    if len(arguments) not in counts or any(argument.startswith('-') for argument in arguments):
        sys.stderr.write(usage)
        sys.exit(2)
    return arguments


def write_file(path, data):
    """Writes the bytes to path, making its folder first when it is missing (as mkdir -p does).

    What cannot be made or written is one line on standard error naming the script, the place and the
    system's reason, and the exit status is 1.
    """
    tool = os.path.basename(sys.argv[0])
    folder = os.path.dirname(path)
    try:
        if folder:
            os.makedirs(folder, exist_ok=True)
    except FileExistsError:
        # Something that is not a folder is in its place; say it as the programs do.
        sys.stderr.write(f"{tool}: cannot make the folder {folder}: {os.strerror(errno.ENOTDIR)}\n")
        sys.exit(1)
    except OSError as error:
        sys.stderr.write(f"{tool}: cannot make the folder {folder}: {error.strerror}\n")
        sys.exit(1)
    try:
        with open(path, 'wb') as out:
            out.write(data)
    except OSError as error:
        sys.stderr.write(f"{tool}: cannot write {path}: {error.strerror}\n")
        sys.exit(1)
