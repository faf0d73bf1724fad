import sys
def main():
    args = sys.argv
    n = 0
    for i in range(1000000):
        n = args.__len__()
    print(n)
main()
