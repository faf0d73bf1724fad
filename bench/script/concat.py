def main():
    s = ""
    total = 0
    for i in range(1, 200001):
        s = s + "ab"
        if i % 500 == 0:
            total = total + len(s)
            s = ""
    print(total)
main()
