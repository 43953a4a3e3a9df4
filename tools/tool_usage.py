"""The scripts' one way of answering their command line, as tools/ToolUsage.h does for the programs.

Before anything is read or written: "--help" or "-h" among the arguments prints the usage on standard
output and exits with 0; an argument that starts with "-" ("-help", "--HELP", "--help=x", "-") or a
count of arguments the script does not take is wrong use: the usage goes to standard error and the
exit status is 2. A near miss of an option must not become the name of a file to write.
"""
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
