"""Pickles made by the module of release 1.4.1 (protocol 2, base64), which later releases load:
the worked case with a reader warning, a result of it, one of the volatile oil with every
figure asked for, a stage with its stage figures, and a point of a sweep with the true vapour
pressure. Their warnings held the texts alone."""

PICKLES = {
    "case": (
        "gAJjc2VwZmxhc2gKQ2FzZQpxACmBcQFLAWNfY29kZWNzCmVuY29kZQpxAlixAAAAKxgVPAAAAAAXwrfDkTrDtcK5"
        "wro+wqYKw4Y9BFbCjj3DusOtazwJw7kgPcO6w61rPMKwA2c8V1sxPcOeccKqPgAAWkPDp8O7WT8CAAAAAADCgEAA"
        "AFxDAADDukMzM2tBAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMKWQgAAcEIAAAAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAADMza0EAAHBCcQNYBgAAAGxhdGluMXEEhnEFUnEGaAJYwQAAAHRoZSBhbnN3ZXIg"
        "IjQsMDAwIiB0byAiSW5wdXQgcmVzZXJ2b2lyIHByZXNzdXJlIChwc2lhKToiIGhvbGRzIG1vcmUgdGhhbiBvbmUg"
        "dmFsdWU6IGl0IHdhcyByZWFkIGFzIDQgYW5kICIwMDAiIHdhcyBpZ25vcmVkIChhIGNvbW1hIHNlcGFyYXRlcyB2"
        "YWx1ZXM6IHdyaXRlIG51bWJlcnMgd2l0aG91dCB0aG91c2FuZHMgc2VwYXJhdG9ycylxB2gEhnEIUnEJhXEKh3EL"
        "Yi4="
    ),
    "result": (
        "gAJjc2VwZmxhc2gKUmVzdWx0CnEAKYFxAUsDY19jb2RlY3MKZW5jb2RlCnECWDICAADDv8Krwrs/RG0hQnMzR0TC"
        "g1JwP8K6wqLCu0TClh9KOQAAAADDnsO1wrs0w7nCucOAOsKDfxY8w6M3Az02a148wrHDsDc9wpEXw4E8wolzw4s8"
        "Y8Kcwrk9w6J0Qj/CpsKSwoE8AAAAAMO6w6k3Oyp8Iz/ChcKZJj43MsOIPUIedjwowqcPPV0+w7U7wpnDgMOEOyZM"
        "w7k7w5FKNjwDHcOcPj9lTUIAAMOAfwIAAAAAAMO6QwAAwpZCw6ALwrM+BAAAAAEAAADDoAvCsz7Cm8KYwrE7AAAA"
        "AMOOPBA5wpZ5w6s9DhTCuz1oScK5PcKQw67Cpzx6fWk9w4V3wrA8OcOEwq08w6cqwoc9YcOqAj9PwpzCgjwAAAAA"
        "CcKLwo07wrA+VD/DhG3Dmj04w5zDuTzDll5IO8Kzw7XDkDvDrcODwpI6w7VkZTowwo3Cjjpew5/CgDrDj8OqLT9c"
        "GcKQRExiw7RDAADDgH8AAMOAfwAAw4B/MzNrQQAAcEI2woXCrT4DAAAAAQAAADvCrmE+wpYfSjkAAAAAw57DtcK7"
        "NMO5wrnDgDrCg38WPMOjNwM9NmtePMKxw7A3PcKRF8OBPMKJc8OLPGPCnMK5PcOidEI/QcOafzwAAAAAwqhww5Q5"
        "wrU7wqw+w4HDk8KAPmJeUT4HSgs9wpoSwqU9JQrCkDwQwrlnPD0UwpM8VMO9w548LsOYwqw/wq1bAEXCmQTCmkMA"
        "AMOAfwAAw4B/AADDgH8AAAAAcQNYBgAAAGxhdGluMXEEhnEFUnEGKYdxB2Iu"
    ),
    "result_all": (
        "gAJjc2VwZmxhc2gKUmVzdWx0CnEAKYFxAUsDY19jb2RlY3MKZW5jb2RlCnECWPsCAAAOMxlAQMO2PkJnw7zDtkTC"
        "jylDPwdnwpxEEMKLfDkAAAAADXDChTPDrAw2OmDCmyI8d8KGTT3DnArCtzzCi8OnWj3DmsK1w7g8KkfDrTzClwty"
        "PW3CqD4/dwjDgzwAAAAAwoHDr8KtO8OKR0M/w6XCg8OoPQAMeD0tLw08w750azzCscO/WjvCtcOwITvDt8O/w7k6"
        "MVdWO8ObWXw+K8OvRELDowbCtUEDAAAAAABhRAAAw4hCwrpmGj8EAAAAAQAAAMK6Zho/XmQvPAAAAADCr8Okw4M5"
        "w7DDsjw+wrMhwrQ9DQvDgT3CsT/DgjwzwqFLPcOYwoPCuTx0w7LCqTwiWB49wrPDtMOuPnTDh8K6PAAAAABpQ8OR"
        "OyzDulQ/w6ZIwrQ9IMOXCz3CvsKuwow7wqXDu8OnO8O9CsOcOmHCoMKmOg7DrsKOOsKkw4LCqDrDqcOpLz/DncO9"
        "wo5EJsKuw4VEJsKuw4VEw7UtNUIpD1M/AAAWQwAAwqpCw6fDtMKBPgQAAAABAAAAwrhNw449w7/Cu2M7AAAAAMOg"
        "Wks3wqoqw588w5TCtVw9T8KWw4M9TkbDpTwLG3g9WxvDrjxRIsOcPMKPeFE9wqPDjh8/wonDqAI9AAAAAABGwrw6"
        "LcKaJT8jwqFAPn/CkMK5PcK4wo82PMOEw4LCkTwqQXc7w7VEMzt5wrEAO8KTRGs7w7fCkFg/WcOEwqpEw4EQwoRD"
        "VsKyw6ZEw7cHPkLChFRqPzMza0EAAHBCwpzDmis+BQAAAAEAAADChsKRSz0Qwot8OQAAAAANcMKFM8OsDDY6YMKb"
        "Ijx3woZNPcOcCsK3PMKLw6daPcOawrXDuDwqR8OtPMKXC3I9bcKoPj9sw5bCnzwAAAAAw7/DkMKWOEbCsSI+QTHC"
        "iz4rw7fCoz54QmU9VHPDhD1jwofCuTwEIMKHPEjDjD88L8Kiw5o8wqbCr8OAP3oEEUXChlACQ2fDvMO2RCvDr0RC"
        "AADCgD8PAAAANMKCwqZFwrXDsWxBcQNYBgAAAGxhdGluMXEEhnEFUnEGaAJY3QAAAHRoZSBmbHVpZCBtYXkgbm90"
        "IGJlIGEgbGlxdWlkIGF0IHJlc2Vydm9pciBwcmVzc3VyZTsgdGhlIGZvcm1hdGlvbiB2b2x1bWUgZmFjdG9yIGFz"
        "c3VtZXMgaXQgaXMgKGJ1YmJsZSBwb2ludCBlc3RpbWF0ZSA1MzI4LjMgcHNpYSBhYm92ZSB0aGUgcmVzZXJ2b2ly"
        "IHByZXNzdXJlIG9mIDUzMDAgcHNpYSwgd2l0aGluIHRoZSBjb3JyZWxhdGlvbidzIGF2ZXJhZ2UgZXJyb3Igb2Yg"
        "NC44ICUpcQdoBIZxCFJxCWgCWJIAAAB0aGUgYnViYmxlIHBvaW50IGVzdGltYXRlIGV4dHJhcG9sYXRlcyBTdGFu"
        "ZGluZydzIGNvcnJlbGF0aW9uIGJleW9uZCBpdHMgZGF0YTogdGhlIGdhcy1vaWwgcmF0aW8sIDE5NzUuODg3NiBT"
        "Q0YvU1RCLCBpcyBvdXRzaWRlIDIwIHRvIDE0MjUgU0NGL1NUQnEKaASGcQtScQyGcQ2HcQ5iLg=="
    ),
    "stage": (
        "gAJjc2VwZmxhc2gKU3RhZ2UKcQApgXEBSwJjX2NvZGVjcwplbmNvZGUKcQJYwgAAAAAAFkMAAMKqQsOnw7TCgT4E"
        "AAAAAQAAAMK4TcOOPcO/wrtjOwAAAADDoFpLN8KqKsOfPMOUwrVcPU/ClsODPU5Gw6U8Cxt4PVsbw648USLDnDzC"
        "j3hRPcKjw44fP8KJw6gCPQAAAAAARsK8Oi3CmiU/I8KhQD5/wpDCuT3CuMKPNjzDhMOCwpE8KkF3O8O1RDM7ecKx"
        "ADvCk0RrO8O3wpBYP1nDhMKqRMOBEMKEQ1bCssOmRMO3Bz5CwoRUaj8BAAAAcQNYBgAAAGxhdGluMXEEhnEFUnEG"
        "hnEHYi4="
    ),
    "point": (
        "gAJjc2VwZmxhc2gKU3dlZXBQb2ludApxACmBcQEoSwBHQF9AAAAAAACFcQJjc2VwZmxhc2gKUmVzdWx0CnEDKYFx"
        "BEsDY19jb2RlY3MKZW5jb2RlCnEFWDMCAAB2wq/Ctj/CpBslQiTCuDpEJRReP8KUIsKxRMObXCU5AAAAAD4IOzTC"
        "jcK/dzrCsl4kPMKsw4owPWjDmMKNPEUTYT17JMOUPMOWf8OZPMKFHsK5PcKnCDs/wpfCvMKGPAAAAADDnwA/OxjD"
        "oCk/f8OwKz7DiMKnwro9w6rCr0Q8d8Kbw5g8wqVWwqI7wpzCpn07FgXClzvDqMO3w4g7QcOvw6Y+LE1MQsOFbsKx"
        "QQIAAAAAAMO6QgAAwpZCGwrDuz4DAAAAAQAAABsKw7s+N8O3w5I6AAAAAHvDn8ODN8O5wqXDkjxiw6AlPVAjwo89"
        "XmjCpjzDl8KodT0Ww7HDjTzCt8K5w448w74Jwqg9w7ZIJj/ChVXCijwAAAAAwrdEVDvCvcKSNz/DjsOYHj7Cm8KA"
        "wo09AzcHPMOmw6DCkTzCjxZUO8OYeCU7PsOORTvCrcOJdDvDiMOGSz/DvcK/wqREwrPDhSZEAADDgH8AAMOAfwAA"
        "w4B/MzNrQQAAcEIxwqTDqz0FAAAAAQAAABg1cD3Dm1wlOQAAAAA+CDs0wo3Cv3c6wrJeJDzCrMOKMD1ow5jCjTxF"
        "E2E9eyTDlDzDln/DmTzChR7CuT3Cpwg7P8OtUVE8AAAAABVkUznChmddPsKWwrPCjD7DjwrCjT4XwqkxPQTDvcOJ"
        "PSVAwp48G8K5dzzCgcKwwpI8RnrDljzCpsKMwrs/wo1XDEXChcKTwp9CAADDgH8AAMOAfwAAw4B/AgAAAHEGWAYA"
        "AABsYXRpbjFxB4ZxCFJxCSmHcQpiTol0cQtiLg=="
    ),
}


class RawState:
    """What a pickle of one of the module's objects holds, read without the module: its state."""

    def __setstate__(self, state):
        self.state = state
